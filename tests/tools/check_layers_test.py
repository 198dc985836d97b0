#!/usr/bin/env python3
# tools/check_layers.py on small source trees: each case writes a tree (its layer tables and a
# few files), runs the checker as the build does and checks its status and what it says.
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check_layers.py')

TABLES = '''# Map

<!-- layers -->
| layer | includes | holds |
|---|---|---|
| `app` | `game` | the executable |
| `game` | `engine` | components |
| `engine` | — | engine |

<!-- folders -->
| folder | includes | holds |
|---|---|---|
| `engine/core` | — | core |
| `engine/ui` | `engine/core` | ui |
| `game/progress` | — | progress |
| `game/story` | `game/progress` | story |
| `game/dialogue` | `game/story` | dialogue |
'''

# A clean tree: every include goes the way the tables allow (dialogue reaches progress through
# story, app reaches the engine through game, a same-folder include by its bare name).
CLEAN = {
    'engine/core/World.h': '#pragma once\n',
    'engine/core/World.cpp': '#include "engine/core/World.h"\n#include <vector>\n',
    'engine/ui/Canvas.h': '#pragma once\n#include "engine/core/World.h"\n',
    'engine/ui/Canvas.cpp': '#include "Canvas.h"\n',
    'game/progress/Data.h': '#pragma once\n#include "engine/ui/Canvas.h"\n',
    'game/story/Manager.h': '#pragma once\n#include "game/progress/Data.h"\n',
    'game/dialogue/Bubble.cpp': '#include "game/progress/Data.h"\n#include "game/story/Manager.h"\n',
    'app/main.cpp': '#include "engine/core/World.h"\n#include "game/dialogue/Bubble.h"\n',
    'app/web/Page.cpp': '#include "game/story/Manager.h"\n',
}


def run(files, tables=TABLES, extra=()):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'docs'))
        with open(os.path.join(root, 'docs', 'ARCHITECTURE.md'), 'w') as f:
            f.write(tables)
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        p = subprocess.run([sys.executable, CHECKER, '--root', root, *extra], capture_output=True, text=True)
        return p.returncode, p.stdout + p.stderr


def with_file(rel, text):
    files = dict(CLEAN)
    files[rel] = text
    return files


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        status, out = run(CLEAN)
        self.assertEqual(status, 0, out)
        self.assertIn('follow the layer tables', out)

    def test_wrong_way_includes_fail_with_file_and_line(self):
        cases = [
            # (file, its text, what the fault line must say)
            ('engine/core/World.cpp', '#include <vector>\n#include "game/story/Manager.h"\n',
             'engine/core/World.cpp:2: includes "game/story/Manager.h": engine/core may not include game/story'),
            ('game/story/Manager.cpp', '#include "game/dialogue/Bubble.h"\n',
             'game/story/Manager.cpp:1: includes "game/dialogue/Bubble.h": game/story may not include game/dialogue'),
            ('game/progress/Data.cpp', '#include "../story/Manager.h"\n',
             'game/progress/Data.cpp:1: includes "../story/Manager.h": game/progress may not include game/story'),
            ('engine/core/Input.h', '  #  include "engine/ui/Canvas.h"\n',
             'engine/core/Input.h:1: includes "engine/ui/Canvas.h": engine/core may not include engine/ui'),
            ('game/story/Run.cpp', '#include "app/App.h"\n',
             'game/story/Run.cpp:1: includes "app/App.h": game/story may not include app'),
        ]
        for rel, text, said in cases:
            with self.subTest(rel=rel):
                status, out = run(with_file(rel, text))
                self.assertEqual(status, 1, out)
                self.assertIn(said, out)

    def test_faults_of_the_tables_or_the_tree_fail(self):
        cycle = TABLES.replace('| `game/progress` | — |', '| `game/progress` | `game/dialogue` |')
        missing = TABLES.replace('| `game/dialogue` | `game/story` | dialogue |\n',
                                 '| `game/dialogue` | `game/story` | dialogue |\n| `game/menu` | — | gone |\n')
        unknown = TABLES.replace('| `engine/ui` | `engine/core` |', '| `engine/ui` | `engine/gfx` |')
        cross = TABLES.replace('| `game/progress` | — |', '| `game/progress` | `engine/core` |')
        cases = [
            # (tables, files, what the message must say)
            (cycle, CLEAN, 'cycle: game/progress -> game/dialogue -> game/story -> game/progress'),
            (missing, CLEAN, 'folder "game/menu" does not exist'),
            (unknown, CLEAN, '"engine/ui" includes "engine/gfx", which has no row'),
            (cross, CLEAN, 'names "engine/core" of another layer'),
            (TABLES, with_file('game/menu/Menu.cpp', '#include "game/story/Manager.h"\n'),
             'folder "game/menu" has no row'),
            (TABLES, with_file('game/Loose.cpp', ''), 'no row "game" for the files directly in game/'),
            (TABLES.replace('<!-- folders -->', ''), CLEAN, 'no table after "<!-- folders -->"'),
        ]
        for tables, files, said in cases:
            with self.subTest(said=said):
                status, out = run(files, tables)
                self.assertEqual(status, 1, out)
                self.assertIn(said, out)

    def test_the_build_gets_each_folders_headers_and_include_folders(self):
        with tempfile.TemporaryDirectory() as out:
            cmake, links = os.path.join(out, 'layers.cmake'), os.path.join(out, 'layers')
            os.makedirs(os.path.join(links, 'game_story', 'game', 'story'))
            stale = os.path.join(links, 'game_story', 'game', 'story', 'Gone.h')
            os.symlink('/nowhere/Gone.h', stale)
            status, said = run(CLEAN, extra=('--cmake', cmake, '--links', links))
            self.assertEqual(status, 0, said)
            with open(cmake) as f:
                text = f.read()
            self.assertIn('set(KEMORA_UNIT_game_story_INCLUDES game_story game_progress engine_core engine_ui)', text)
            self.assertIn('set(KEMORA_UNIT_engine_core_INCLUDES engine_core)', text)
            self.assertIn('set(KEMORA_UNIT_app_SOURCES app/main.cpp app/web/Page.cpp)', text)
            self.assertIn('set(KEMORA_UNIT_game_dialogue_SOURCES game/dialogue/Bubble.cpp)', text)
            self.assertFalse(os.path.lexists(stale), 'a link to a header that went is removed')
            self.assertTrue(os.path.islink(os.path.join(links, 'game_story', 'game', 'story', 'Manager.h')))
            self.assertFalse(os.path.lexists(os.path.join(links, 'game_dialogue', 'game', 'dialogue', 'Bubble.cpp')),
                             'only headers are linked')
            self.assertTrue(os.path.isdir(os.path.join(links, 'game_dialogue')), 'a folder without headers has one too')

    def test_the_build_is_not_stopped_by_an_include_the_compiler_refuses(self):
        with tempfile.TemporaryDirectory() as out:
            cmake = os.path.join(out, 'layers.cmake')
            status, said = run(with_file('engine/core/World.cpp', '#include "game/story/Manager.h"\n'),
                               extra=('--cmake', cmake))
            self.assertEqual(status, 0, said)
            self.assertIn('engine/core may not include game/story', said)
            self.assertTrue(os.path.exists(cmake))


if __name__ == '__main__':
    unittest.main()
