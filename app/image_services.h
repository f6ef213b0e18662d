// The loader of the configuration's icon and cursor files: each file becomes a window-layer icon or
// picture cursor once, and the loader keeps it for the program's life (the configuration may be
// read again; the same file then gives the same handle). The program has no resource section, so
// images by resource name are never found. Installed at start-up, before the configuration is read.
#pragma once

void InstallImageServices();
