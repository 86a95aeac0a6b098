// Lint rules of the page's script (a browser script of its own, no modules, no
// library but the decoder put ahead of it) and of the node scripts that drive the
// browser; the rules named here, as eslint's own set is another package.
export default [
  {
    files: ['src/web/viewer.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {
        window: 'readonly', document: 'readonly', performance: 'readonly',
        requestAnimationFrame: 'readonly', TextDecoder: 'readonly',
        // meshoptimizer's decoder, which the page puts ahead of the viewer
        MeshoptDecoder: 'readonly',
      },
    },
    rules: {
      'no-undef': 'error',
      'no-unused-vars': 'error',
      'no-redeclare': 'error',
      'no-shadow': 'error',
      'no-var': 'error',
      'prefer-const': 'error',
      'eqeqeq': 'error',
      'strict': ['error', 'global'],
      'no-implicit-globals': 'error',
      'no-eval': 'error',
      'no-implied-eval': 'error',
      'no-new-func': 'error',
      'no-unreachable': 'error',
      'no-dupe-keys': 'error',
      'no-console': 'error',
      'curly': ['error', 'multi-line'],
      'max-len': ['error', {code: 100}],
    },
  },
  // The node scripts that drive the browser: the page's globals appear in the functions
  // they send it.
  {
    files: ['tests/html_pages.js', 'tests/html_repack.js', 'bench/html_first_frame.js', 'doc/render-page.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'commonjs',
      globals: {
        require: 'readonly', process: 'readonly', console: 'readonly', Buffer: 'readonly',
        document: 'readonly', getComputedStyle: 'readonly',
      },
    },
    rules: {
      'no-undef': 'error',
      'no-unused-vars': 'error',
      'no-shadow': 'error',
      'no-var': 'error',
      'prefer-const': 'error',
      'eqeqeq': 'error',
      'strict': ['error', 'global'],
      'max-len': ['error', {code: 100}],
    },
  },
];
