/* The plug-in headers compiled by a C compiler with strict ISO C: their checks of every table's size
 * in words then hold for libraries written in C as well. */
#include "script/objects/visual/window/window_interface.h"
#include "script/runtime/plugin/plugin_interface.h"
#include "script/objects/visual/sprite/sprite_native_interface.h"
