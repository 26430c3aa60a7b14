#!/usr/bin/env bash
# Checks that the libraries keep their floors: what each links (from CMake's own target graph)
# and what each folder includes. Usage: check_layers.sh SOURCE_DIR
set -uo pipefail
src="$1"
graph="$(mktemp -d)"
trap 'rm -rf "$graph"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cmake -S "$src" -B "$graph/build" -G Ninja -DVESTOMARK_BENCH=OFF --graphviz="$graph/deps.dot" >/dev/null ||
    { echo "FAIL: cannot configure $src"; exit 1; }

# links TARGET: every target TARGET reaches through its links, one per line.
links() { [ -f "$graph/deps.dot.$1" ] && grep -o '// .*' "$graph/deps.dot.$1" | sed 's/.*-> //' | sort -u; }
must_not_link() {
    local target="$1"; shift
    for dep in "$@"; do
        links "$target" | grep -qx "$dep" && fail "$target links $dep"
    done
}

for lib in vm_protocol vm_services vm_store vm_settings vm_schedule vm_link; do
    must_not_link "$lib" Qt6::Widgets Qt6::Gui vm_ui
done
# The week's painter draws with Qt Gui for the windows and the command line alike, never Widgets.
must_not_link vm_week Qt6::Widgets Qt6::PrintSupport vm_ui vm_schedule
# The command line prints through it, and so never reaches Widgets either.
must_not_link vm_cli Qt6::Widgets vm_ui
# The core floors use no Qt at all.
for lib in vm_protocol vm_services vm_store vm_schedule; do
    must_not_link "$lib" Qt6::Core
done
must_not_link vm_protocol vm_services vm_store vm_settings vm_schedule vm_link
must_not_link vm_store vm_settings vm_schedule vm_link
must_not_link vm_settings vm_store vm_schedule vm_link
must_not_link vm_schedule vm_link vm_settings
must_not_link vm_link vm_schedule
# Programmes and the calendar sit on the store: no windows, no line, no editor.
must_not_link vm_programmes Qt6::Widgets Qt6::Gui vm_ui vm_link vm_schedule vm_settings
for lib in vm_protocol vm_services vm_store vm_settings vm_schedule vm_link; do
    must_not_link "$lib" vm_programmes
done
# What is due sits on the line and the programmes, below the windows.
must_not_link vm_due Qt6::Widgets Qt6::Gui vm_ui vm_schedule
for lib in vm_protocol vm_services vm_store vm_settings vm_schedule vm_link vm_programmes; do
    must_not_link "$lib" vm_due
done

# Qt SerialPort only discovers devices, and only in the link: the line itself is the link's own
# termios port (space parity with parity checking off, pseudo-terminals, exclusive open).
for lib in vm_protocol vm_services vm_store vm_settings vm_schedule; do
    must_not_link "$lib" Qt6::SerialPort
done

# includes FOLDER PATTERN: the files of src/FOLDER that include a header matching PATTERN.
includes() { grep -lE "^#include [<\"]$2" "$src/src/$1"/*.h "$src/src/$1"/*.cpp 2>/dev/null; }
for folder in protocol services store schedule; do
    for f in $(includes "$folder" 'Q'); do fail "$f includes Qt"; done
done
for folder in protocol services store settings schedule link week programmes due; do
    for f in $(includes "$folder" '(QtWidgets|QWidget|QDialog|QApplication|QMessageBox|QPrinter|QPrintDialog)'); do
        fail "$f includes Qt Widgets"
    done
    for f in $(includes "$folder" 'ui/'); do fail "$f includes the windows"; done
done
for f in $(includes schedule 'link/') $(includes link 'schedule/') $(includes settings 'store/'); do
    fail "$f crosses to a floor beside it"
done
for folder in protocol services store settings schedule link ui app; do
    for f in $(includes "$folder" 'QSerialPort>'); do fail "$f opens a line through Qt SerialPort"; done
done
for folder in protocol services store settings schedule ui app; do
    for f in $(includes "$folder" 'QSerialPortInfo'); do fail "$f discovers devices outside the link"; done
done
# One include root: headers of the project are named with their folder.
for f in "$src"/src/*/*.h "$src"/src/*/*.cpp; do
    grep -qE '^#include "[^/"]+"' "$f" && fail "$f includes a project header without its folder"
done

# The stored text of codes, zone bytes and zone flags is the store's alone: no other folder of the
# program writes a hex item ("0x05,") or a zone flag ("1,") in a text, nor includes the store's
# own accessor of a code's text.
for f in $(grep -lE '"[^"]*0x[0-9a-fA-F]+,|"[01],"' "$src"/src/*/*.h "$src"/src/*/*.cpp "$src"/tools/*/*.h \
    "$src"/tools/*/*.cpp 2>/dev/null | grep -v "^$src/src/store/"); do
    fail "$f writes stored text outside the store"
done
for f in $(grep -lE '^#include "store/StoredCode.h"' "$src"/src/*/*.h "$src"/src/*/*.cpp "$src"/tools/*/*.h \
    "$src"/tools/*/*.cpp 2>/dev/null | grep -v "^$src/src/store/"); do
    fail "$f reads a code's stored text outside the store"
done

# Files stay small enough to read whole.
for f in "$src"/src/*/*.h "$src"/src/*/*.cpp "$src"/tools/*/*.h "$src"/tools/*/*.cpp "$src"/tests/*/*.h "$src"/tests/*/*.cpp \
    "$src"/bench/*.h "$src"/bench/*.cpp "$src"/fuzz/*.cpp; do
    lines=$(wc -l <"$f")
    [ "$lines" -le 600 ] || fail "$f has $lines lines (at most 600)"
done

[ "$failed" -eq 0 ] && echo "layers hold"
exit "$failed"
