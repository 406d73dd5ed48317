// Makes the demo release's English patch: for each file the translation changes, a BPS patch from
// the original release's file to the English one, by an encoder written by others (npm package
// "bps" 2.0.1, MIT licence, with crc-32 1.2.2, Apache licence 2.0: the files it runs are kept
// unchanged in third_party/, so the build needs no network), each checked by applying it back.
// Usage: node make_patches.js ORIGINAL_DIR ENGLISH_DIR PATCHES_DIR MODULES_DIR NAME...
'use strict';
const fs = require('fs');
const path = require('path');

const [original, english, patches, modules, ...names] = process.argv.slice(2);
const bps = require(require.resolve('bps', { paths: [modules] }));
fs.mkdirSync(patches, { recursive: true });
for (const name of names) {
    const source = fs.readFileSync(path.join(original, name));
    const target = fs.readFileSync(path.join(english, name));
    const { buffer: patch } = bps.serialize(bps.build(source, target));
    const { instructions } = bps.parse(patch);
    if (!Buffer.from(bps.apply(instructions, source)).equals(target)) {
        console.error(`make_patches: the patch for ${name} does not give the English file back`);
        process.exit(1);
    }
    fs.writeFileSync(path.join(patches, `${name}.bps`), patch);
}
