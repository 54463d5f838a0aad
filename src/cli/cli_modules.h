#pragma once

#include "cli/picture_module.h"

#include <QString>

// Loading tessara-cli's modules (picture_module.h). A module is looked for
// beside the program itself (build tree, portable folder), then in the package's private
// library folder, both found from the program's own path; never on PATH, in the current
// folder or where the environment points. A module once loaded stays loaded.

template <typename TModule> struct TModule_Load {
    const TModule* Module = nullptr;
    QString Error; // why there is none: "cannot ...: the ... module is missing (looked for ...)"
};

// Loads the picture module once; later calls return the first result. Call it before the
// application object exists: the module makes that object.
const TModule_Load<TPicture_Module>& Load_Picture_Module();
