#pragma once

#include "cli/picture_module.h"

#include <QString>

// Loading the picture module (see picture_module.h). It is looked for beside the program
// itself (build tree, portable folder), then in the package's private library folder,
// both found from the program's own path; never on PATH, in the current folder or where
// the environment points.

struct TPicture_Module_Load {
    const TPicture_Module* Module = nullptr;
    QString Error; // why there is no module: missing, or it failed to load
};

// Loads the module once; later calls return the first result. Call it before the
// application object exists: the module makes that object.
const TPicture_Module_Load& Load_Picture_Module();
