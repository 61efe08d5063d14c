// The whole XML document model: documents, elements, attributes, comments,
// texts and declarations.
#pragma once

#include "engine/core/xmlAttribute.h"
#include "engine/core/xmlComment.h"
#include "engine/core/xmlDeclaration.h"
#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/core/xmlNode.h"
#include "engine/core/xmlText.h"
