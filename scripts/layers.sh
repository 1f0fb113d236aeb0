#!/usr/bin/env bash
# Checks that the folders' includes run one way (docs/ARCHITECTURE.md):
#   - src/platform includes nothing of the program;
#   - src/platform, src/controls, src/audio and the program's base (src/app)
#     include nothing of the windows (src/mainwindow, src/windows) or of the
#     shell (src/shell);
#   - the drawing kit includes nothing of the shared state (app/general.h);
#   - nothing below the windows includes the track export (src/export), and
#     the export includes nothing of the shell;
#   - the other windows and panels (src/windows, src/transfer, src/export,
#     src/sidebar, src/waveform) include nothing of the main window or the
#     shell: they reach it through its view (app/mainWindowView.h);
#   - the main window includes nothing of the shell that starts it;
#   - the audio core includes nothing of the library, and the library nothing
#     of the windows (src/mainwindow, src/windows) or of the shell;
#   - the dictionary's batch members (the speed-ups of docs/ARCHITECTURE.md) are
#     called from src/library/trackStore.h alone: the rest of the program calls
#     that file's functions.
# Lists every include that breaks a rule and fails; silent when all hold.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0
check() {  # folder, forbidden include pattern (extended regex), what it means
  local hits
  # Any include line: indented, spaced after "#", in quotes or angle brackets.
  hits="$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($2)" "$1" || true)"
  if [ -n "$hits" ]; then
    echo "$1 must not include $3:"
    echo "$hits"
    failed=1
  fi
}

program='app|audio|controls|export|library|mainwindow|shell|sidebar|transfer|waveform|windows'
check src/platform "($program)/" "program code"
for folder in src/controls src/audio src/app; do
  check "$folder" "(mainwindow|windows|shell|export)/" "the windows, the shell or the export"
done
check src/library "export/" "the track export"
check src/export "shell/" "the shell"
for folder in src/windows src/transfer src/export src/sidebar src/waveform; do
  check "$folder" "(mainwindow|shell)/" "the main window or the shell"
done
check src/mainwindow "shell/" "the shell"
check src/audio "library/" "the library"
check src/library "(mainwindow|windows|shell)/" "the windows or the shell"
check src/controls/drawingKit.h 'app/general\.h' "the shared state"
check src/controls/drawingKit.cpp 'app/general\.h' "the shared state"
batch='peekMany|peekAt|findMany|setValues|setTexts|setStored|peekFields|peekFieldsAt|setStoredFields|removeFields|RemoveMany|keyHasFullStop|countWithoutFullStop|keysWithoutFullStop|keysWithoutFullStopAt'
hits="$(grep -rnE "(\.|->)($batch)\(" src --exclude-dir=platform | grep -v '^src/library/trackStore\.h:' || true)"
if [ -n "$hits" ]; then
  echo "only src/library/trackStore.h may call the dictionary's batch members:"
  echo "$hits"
  failed=1
fi
exit "$failed"
