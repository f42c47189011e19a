// Bundles the URL parser in two parts: the parser itself, and the IDNA processing (its Unicode
// mapping table and character classes, two thirds of the code), which the parser loads only when
// a host is not ASCII. Run by scripts/vendor-whatwg-url.sh.
import * as esbuild from 'esbuild';
import fs from 'node:fs';

const common = {
  bundle: true, format: 'cjs', platform: 'neutral', mainFields: ['main', 'module'], minify: true,
  legalComments: 'none', logLevel: 'warning',
  alias: { '@exodus/bytes/encoding.js': './no-legacy-encodings.js' },
};

const lazyIdna = {
  name: 'lazy-idna',
  setup(build) {
    build.onLoad({ filter: /whatwg-url[\\/]lib[\\/]url-miscellaneous\.js$/ }, (args) => {
      const source = fs.readFileSync(args.path, 'utf8');
      const eager = 'const tr46 = require("tr46");';
      if (!source.includes(eager)) throw new Error('url-miscellaneous.js no longer loads tr46 as expected');
      const lazy = 'let tr46Module; const tr46 = { toASCII(...args) { tr46Module ??= require("tr46"); ' +
                   'return tr46Module.toASCII(...args); } };';
      return { contents: source.replace(eager, lazy), loader: 'js' };
    });
  },
};

await esbuild.build({ ...common, entryPoints: ['entry.js'], outfile: 'out/url.js', external: ['tr46'],
                      plugins: [lazyIdna] });
await esbuild.build({ ...common, entryPoints: ['idna-entry.js'], outfile: 'out/idna.js' });
