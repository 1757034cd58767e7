// ESLint's checks on the page's script and on the test and benchmark drivers. ./check installs
// ESLint from scripts/lint into build/lint and finds its modules through NODE_PATH.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const js = require('@eslint/js');
const globals = require('globals');

// The names the page's scripts may take of the game's kelvara.js: those its minified build
// keeps (GAME_SCRIPT_NAMES in src/host/web/CMakeLists.txt), so that a script that takes
// another fails here until the build keeps that one too.
const webBuild = fs.readFileSync(path.join(__dirname, 'src/host/web/CMakeLists.txt'), 'utf8');
const gameScriptNames = webBuild
  .match(/^set\(GAME_SCRIPT_NAMES ([^)]*)\)$/m)[1]
  .split(/\s+/)
  .filter(Boolean);

module.exports = [
  js.configs.recommended,
  {
    files: ['src/host/web/page/*.js'],
    languageOptions: {
      sourceType: 'script',
      // Module is the page's, handed to the game; the game's kelvara.js, which runs after this
      // script, makes the file system and the run dependencies.
      globals: {
        ...globals.browser,
        ...Object.fromEntries(gameScriptNames.map((name) => [name, 'readonly'])),
      },
    },
  },
  {
    // The service worker runs in a worker's scope of its own.
    files: ['src/host/web/page/service-worker.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
  },
  {
    files: ['tests/web/*.cjs', 'tests/fuzz/*.cjs', 'bench/*.cjs', 'eslint.config.cjs'],
    languageOptions: {
      sourceType: 'commonjs',
      // The functions handed to the browser run in the page, beside the game's Module.
      globals: { ...globals.node, ...globals.browser, Module: 'readonly' },
    },
  },
];
