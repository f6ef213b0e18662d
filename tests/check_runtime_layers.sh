#!/bin/sh
# Fails when a folder of the script run time includes a header of a folder above it. Each line
# below names a folder and the folders it may include; plugin/plugin_interface.h, the plain
# declarations that plug-in libraries share with the engine, may be included from anywhere.
cd "$1/script/runtime" || exit 2
status=0
while read -r folder allowed; do
    for file in "$folder"/*.h "$folder"/*.cpp; do
        grep -o '#include "script/runtime/[a-z_]*/[a-z_]*\.h"' "$file" | while read -r _ header; do
            header=${header#\"script/runtime/}
            header=${header%\"}
            [ "$header" = plugin/plugin_interface.h ] && continue
            case " $allowed " in
                *" ${header%%/*} "*) ;;
                *) echo "$file includes $header from above its layer" ;;
            esac
        done
    done
done <<'LAYERS' > "${TMPDIR:-/tmp}/runtime_layers.$$"
values values
image image values
environment environment values
vm vm image environment values
plugin plugin vm image environment values
threads threads plugin vm image environment values
LAYERS
if [ -s "${TMPDIR:-/tmp}/runtime_layers.$$" ]; then
    cat "${TMPDIR:-/tmp}/runtime_layers.$$"
    status=1
fi
rm -f "${TMPDIR:-/tmp}/runtime_layers.$$"
exit $status
