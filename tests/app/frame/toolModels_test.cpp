// The tools' model copies: what they copy, follow and measure.
#include "app/frame/toolModels.h"
#include "engine/editing/editMeshNode.h"
#include "platform/fs/files.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/app/frame/meshFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VYR;

TEST(toolModels, copiesFollowTheDisplaySwitchesAndTheMeasuresSizeIsTheDiagonalOver200)
{
    frame_testing::testApplication program;
    plat::fs::TempDir folder;
    // With no height the box's diagonal is that of a 30 by 40 rectangle, 50, which gives the first
    // measures size a round figure.
    ASSERT_TRUE(frame_testing::writeBoxStl(folder.path() + "/a.stl", 30, 40, 0.0f));
    ASSERT_TRUE(frame_testing::writeBoxStl(folder.path() + "/b.stl", 10, 10, 10));
    MESH::EDITING::editMeshNode upper, lower;
    ASSERT_TRUE(upper.readStlFromFile(folder.path() + "/a.stl", true, nullptr));
    ASSERT_TRUE(lower.readStlFromFile(folder.path() + "/b.stl", true, nullptr));

    toolModelList sections;
    addSectionModel(&program.app, sections, &upper, CORE::color(0, 255, 0, 255));
    addSectionModel(&program.app, sections, &lower, CORE::color(255, 0, 0, 255));
    // A null mesh is passed over: the list still holds two models, and its names, flags and
    // colours stay in step with them.
    addSectionModel(&program.app, sections, nullptr, CORE::color(0, 0, 255, 255));
    ASSERT_EQ(sections.models.size(), 2u);
    EXPECT_EQ(sections.names, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(sections.flags, (std::vector<bool>{false, false}));
    EXPECT_EQ(sections.colours, (std::vector<CORE::color>{{0, 255, 0, 255}, {255, 0, 0, 255}}));
    EXPECT_EQ(sections.models[0]->fn(), 12u);
    // The switch changes after the copies were made, so the model has to read the setting live and
    // not keep the value it was built with.
    program.settings.displayShading = 0;
    EXPECT_EQ(sections.models[1]->surfaceDisplayMode.cV(), 0u);
    program.settings.displayShading = 1;
    EXPECT_EQ(sections.models[1]->surfaceDisplayMode.cV(), 1u);

    toolModelList measures;
    addMeasuresModel(&program.app, measures, &upper);
    EXPECT_NEAR(measures.size, 50.0f / 200.0f, 1e-5f);
    // The size now covers both meshes together: a joint box of 30 x 40 x 10 has a diagonal of
    // about 50.99, so the size is about 0.255.
    addMeasuresModel(&program.app, measures, &lower);
    EXPECT_NEAR(measures.size, std::sqrt(30.0f * 30 + 40 * 40 + 10 * 10) / 200.0f, 1e-5f);
    EXPECT_TRUE(measures.colours.empty());
}
