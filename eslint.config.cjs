// ESLint's checks on the page's script and on the test and benchmark drivers. ./check installs
// ESLint from scripts/lint into build/lint and finds its modules through NODE_PATH.
'use strict';

const js = require('@eslint/js');
const globals = require('globals');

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
        Module: 'readonly',
        FS: 'readonly',
        IDBFS: 'readonly',
        addRunDependency: 'readonly',
        removeRunDependency: 'readonly',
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
