// Texts and rows that do not fit, under Xvfb: a case whose patient name and
// surgery are longer than their rows shows them shortened, ending in "...",
// beside their captions, with every row of the panel in place; a window made
// narrow keeps its menu row and band readable, and a row that still cannot
// hold its entries scrolls them into view with its arrows, never hiding them
// behind a scroll bar.
#include "tests/app/main/sampleCaseFixture.h"

#include "engine/core/ioFile.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "tests/engine/core/zipFixture.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace mainWindowTesting;
using namespace VYR;

namespace {

class Fitting : public sampleCaseFixture {
protected:
    // The sample case with its patient and surgery replaced: each entry
    // read from the sample and written back, the information file's two
    // texts changed and the model set dated 3 July 2019.
    fs::path sampleWith(const std::string& patient, const std::string& surgery)
    {
        std::vector<zipFixture::entry> entries;
        for (const char* name : {"case.xml", "info.xml", "UPPER.m", "LOWER.m", "NOTICE.md"}) {
            void* data = nullptr;
            std::uint32_t length = 0;
            EXPECT_TRUE(IO::ioFile::readFromZipFile(PLENVUE_SAMPLE_CASE, name, data, length)) << name;
            zipFixture::entry e;
            e.name = name;
            e.data.assign(static_cast<const char*>(data), length);
            std::free(data);
            for (const auto& [from, to] :
                {std::pair{std::string("Sample patient"), patient}, std::pair{std::string("Sample surgery"), surgery}})
                if (const std::size_t at = e.data.find("\"" + from + "\"");
                    e.name == "info.xml" && at != std::string::npos)
                    e.data.replace(at + 1, from.size(), to);
            if (e.name == "case.xml")
                e.data = std::regex_replace(
                    e.data, std::regex("<Date [^>]*/>"), "<Date Day=\"3\" Month=\"7\" Year=\"2019\" />");
            entries.push_back(std::move(e));
        }
        const fs::path path = fs::path(std::getenv("HOME")) / "long.ortho";
        std::ofstream(path, std::ios::binary) << zipFixture::build(entries);
        return path;
    }

    void openCase(const fs::path& path)
    {
        boxes->expectMessageBox("", plat::win::IDOK);
        start(path.string());
        ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }, 120000)) << "the case did not open";
        pumpFor(300);
    }

    // The window resized as a user would, then drawn at its new size.
    void resizeTo(int w, int h)
    {
        pt::xdotoolOn(xid, {"windowsize", xid, std::to_string(w), std::to_string(h)});
        ASSERT_TRUE(pumpUntil([&] { return width() == w && height() == h; })) << "the window kept its size";
        pumpFor(300);
    }

    static bool inside(GUI::widget* w, GUI::widget* area)
    {
        const auto p = w->getAbsolutePos(), a = area->getAbsolutePos();
        return across(w, area) && p.y >= a.y && p.y + w->getHeight() <= a.y + area->getHeight() + 0.5f;
    }
    // Inside from left to right (rows care for their width).
    static bool across(GUI::widget* w, GUI::widget* area)
    {
        const auto p = w->getAbsolutePos(), a = area->getAbsolutePos();
        return p.x >= a.x && p.x + w->getWidth() <= a.x + area->getWidth() + 0.5f;
    }
    // Pixels of the widget's rectangle (y up) dark enough to be its letters.
    static int letters(const pt::Capture& shot, GUI::widget* w)
    {
        const auto p = w->getAbsolutePos();
        int n = 0;
        for (int y = static_cast<int>(p.y); y < static_cast<int>(p.y + w->getHeight()); ++y)
            for (int x = static_cast<int>(p.x); x < static_cast<int>(p.x + w->getWidth()); ++x) {
                const rgb c = shot.rgb(x, y);
                n += c[0] < 90 && c[1] < 90 && c[2] < 90;
            }
        return n;
    }
};

TEST_F(Fitting, aNameLongerThanItsRowShowsShortenedBesideItsCaptionAndEveryRowStays)
{
    // Longer than a row of the panel across the whole window.
    std::string patient, surgery;
    for (int i = 0; i < 320; ++i)
        patient.push_back(static_cast<char>('A' + i % 26));
    for (int i = 0; i < 380; ++i)
        surgery.push_back(static_cast<char>('a' + i % 26));
    openCase(sampleWith(patient, surgery));
    const pt::Capture shot = screen();
    pt::writeArtifact(shot, "app_frame", "caseRowsWithLongTexts");

    GUI::guiController* gui = window->getGui();
    const struct {
        const char* group;
        const char* name;
        std::string value; // empty: not looked at
        bool shortened;
    } rows[] = {
        {"Surgery", "Surgery", surgery, true},
        {"Doctor", "Doctor", "Sample doctor", false},
        {"ChartNumber", "ChartNumber", "1", false},
        {"Patient", "Patient", patient, true},
        {"PatientAge", "PatientAge", "", false},
        {"PatientSex", "PatientSex", "", false},
        {"PatientCity", "PatientCity", "", false},
        {"PanelCountry", "PatientCountry", "", false},
        {"Case", "Case", "C-00001", false},
        {"Date", "Date", "03/07/2019", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto* row = gui->getWidgetgroup(std::string("winInfo_gWg") + r.group);
        GUI::widget* caption = gui->getWidget(std::string("winInfo_gLabel") + r.name);
        GUI::widget* value = gui->getWidget(std::string("winInfo_gLabel") + r.name + "Value");
        ASSERT_TRUE(row && caption && value);
        // The row holds its caption and value whole, and they are drawn.
        EXPECT_FALSE(row->isScrollbarOrArrowsVisible());
        EXPECT_TRUE(across(caption, row->getViewWidget()));
        EXPECT_TRUE(across(value, row->getViewWidget()));
        EXPECT_GT(letters(shot, caption), 20) << "the caption is not drawn";
        if (r.value.empty())
            continue;
        EXPECT_GT(letters(shot, value), 5) << "the value is not drawn";
        const std::string shown = value->getCaptionText().getShownText();
        if (r.shortened) {
            // Its beginning, then "...".
            ASSERT_GT(shown.size(), 20u) << shown;
            EXPECT_LT(shown.size(), r.value.size()) << shown;
            EXPECT_EQ(shown.substr(shown.size() - 3), "...");
            EXPECT_EQ(shown.substr(0, 16), r.value.substr(0, 16));
        } else {
            EXPECT_EQ(shown, r.value);
        }
    }
}

// 560 x 380, as the issue found it, and narrower still: the menu row, the
// tab heads and the bars of the band show their entries whole or scroll
// them with arrows as high as the row, which bring the last one into view;
// the case panel stays inside the work page, its first row too.
TEST_F(Fitting, aNarrowWindowKeepsItsRowsReadableAndScrollsWhatDoesNotFitIntoView)
{
    openSample();
    for (const auto& [w, h] : {std::pair{560, 380}, std::pair{420, 380}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        resizeTo(w, h);
        pt::Capture shot = screen();
        pt::writeArtifact(shot, "app_frame", "narrowWindow" + std::to_string(w));

        // Both tab heads whole, their captions drawn.
        for (unsigned page = 0; page < 2; ++page) {
            GUI::panel* head = window->gTab->getHeadTab(page);
            EXPECT_TRUE(across(head, window->gTabPanel)) << "head " << page << " is cut";
            EXPECT_GT(letters(shot, window->gTab->getItemTab(page)->getCaptionLabel()), 20) << "head " << page;
        }

        for (GUI::widgetgroup* row : {static_cast<GUI::widgetgroup*>(window->gMainMenu), window->gToolbar,
                 window->gToolbarView, window->gToolbar2, window->gBottomToolbar}) {
            SCOPED_TRACE(row->getId());
            GUI::widget* view = row->getViewWidget();
            std::vector<GUI::widget*> entries;
            for (GUI::widget* e : row->getContentWidget()->getChildren())
                if (e->visible.cV())
                    entries.push_back(e);
            ASSERT_FALSE(entries.empty());
            EXPECT_TRUE(across(row, window->getGui()->getDesktopWidget())) << "the row leaves the window";
            EXPECT_FALSE(row->getScrollBar()->visible.cV()) << "a scroll bar over the row";
            // The entries as high as the row inside.
            const auto& m = row->getMargin();
            EXPECT_FLOAT_EQ(view->getHeight(), row->getHeight() - m.z - m.w);
            const auto captionsDrawn = [&] {
                for (GUI::widget* e : entries) {
                    if (auto* it = dynamic_cast<GUI::item*>(e); it && inside(e, view) && !it->getCaption().empty()) {
                        EXPECT_GT(letters(shot, it->getCaptionLabel()), 5) << it->getCaption();
                    }
                }
            };
            if (!row->isScrollbarOrArrowsVisible()) {
                for (GUI::widget* e : entries)
                    EXPECT_TRUE(inside(e, view)) << e->getId() << " is cut";
                captionsDrawn();
                continue;
            }
            // Scrolling: the arrows inside the row, the enabled one clicked
            // until the last entry shows.
            for (GUI::button* arrow : {row->getArrow0(), row->getArrow1()})
                EXPECT_TRUE(inside(arrow, row));
            EXPECT_FALSE(inside(entries.back(), view));
            captionsDrawn();
            for (std::size_t i = 0; i < entries.size() && !inside(entries.back(), view); ++i) {
                GUI::button* forward = row->getArrow0()->enabled.cV() ? row->getArrow0() : row->getArrow1();
                ASSERT_TRUE(forward->enabled.cV()) << "no arrow to click";
                ASSERT_TRUE(clickOnceBelow(forward));
                pumpFor(200);
            }
            EXPECT_TRUE(inside(entries.back(), view)) << entries.back()->getId() << " never comes into view";
            shot = screen();
            captionsDrawn();
            // The entry is drawn there: not the row's plain face.
            const auto p = entries.back()->getAbsolutePos();
            const rgb face
                = shot.rgb(static_cast<int>(p.x) - 1, static_cast<int>(p.y + entries.back()->getHeight() / 2));
            int drawn = 0;
            for (int y = static_cast<int>(p.y); y < static_cast<int>(p.y + entries.back()->getHeight()); ++y)
                for (int x = static_cast<int>(p.x); x < static_cast<int>(p.x + entries.back()->getWidth()); ++x)
                    drawn += !near(shot.rgb(x, y), face, 12);
            EXPECT_GT(drawn, 100) << entries.back()->getId() << " is not drawn";
        }

        // The case panel inside the work page at its bottom left, as wide as
        // the page less the gizmo's corner, its first row whole there.
        GUI::widget* panel = window->getGui()->getWidget("winInfo_gWidgetgroup");
        EXPECT_TRUE(inside(panel, window->workWindow));
        const auto& pageInside = window->workWindow->getMargin();
        const auto pageAt = window->workWindow->getAbsolutePos();
        EXPECT_FLOAT_EQ(panel->getWidth(), window->workWindow->getWidth() - pageInside.x - pageInside.y - 128.0f);
        EXPECT_FLOAT_EQ(panel->getAbsolutePos().x, pageAt.x + pageInside.x);
        EXPECT_FLOAT_EQ(panel->getAbsolutePos().y, pageAt.y + pageInside.w);
        GUI::widget* surgery = window->getGui()->getWidget("winInfo_gLabelSurgery");
        EXPECT_TRUE(inside(surgery, window->workWindow));
        EXPECT_GT(letters(shot, surgery), 20);
    }
}

} // namespace
