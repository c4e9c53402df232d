// ESLint for the pages' modules, the worker, the server and the tests:
// the recommended rules, the browser's or node's globals, and the size
// limits the C++ side keeps (.clang-tidy's function size, in spirit).
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    files: ['**/*.mjs', '**/*.js'],
    languageOptions: { ecmaVersion: 2023, sourceType: 'module', globals: { ...globals.browser } },
    rules: {
      'max-lines': ['error', { max: 300, skipBlankLines: true, skipComments: true }],
      'max-lines-per-function': ['error', { max: 60, skipBlankLines: true, skipComments: true, IIFEs: false }],
      eqeqeq: 'error',
      'no-var': 'warn',
    },
  },
  {
    files: ['sw.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
  },
  {
    files: ['*.mjs', 'test/**/*.mjs'],
    ignores: ['fit.mjs', 'touch.mjs', 'game-page.mjs', 'game-level.mjs', 'level-link.mjs', 'run-end.mjs',
              'run-watch.mjs', 'download.mjs'],
    // Page functions in the tests run in the page, with its globals.
    languageOptions: { globals: { ...globals.node, ...globals.browser, Module: 'readonly', canvas: 'readonly' } },
  },
];
