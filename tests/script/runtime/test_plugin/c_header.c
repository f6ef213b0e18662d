/* The plug-in header compiled by a C compiler with strict ISO C: its checks of every table's size
 * in words then hold for libraries written in C as well. */
#include "script/runtime/plugin/plugin_interface.h"
#include "script/objects/visual/sprite/sprite_native_interface.h"
