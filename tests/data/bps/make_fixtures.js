// Makes the real-patch fixtures: NAME.source, NAME.target and NAME.bps, the patch made by an encoder
// written by others (npm package "bps" 2.0.1, MIT licence), so the applier is checked against
// patches it did not shape. The bytes come from a seeded generator: a rerun writes the same files.
// Regenerate from an empty scratch folder:
//   npm install bps@2.0.1 && node <this folder>/make_fixtures.js
'use strict';
const fs = require('fs');
const path = require('path');
const bps = require(require.resolve('bps', { paths: [process.cwd()] }));

// mulberry32: small, seedable, and the same on every machine.
function generator(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

function randomBytes(random, size) {
    return Buffer.from(Array.from({ length: size }, () => Math.floor(random() * 256)));
}

const random = generator(0x51a7e);
const pairs = {};

// Bytes changed in place, a run inserted and another deleted: source reads and literals.
{
    const source = randomBytes(random, 3000);
    const target = Buffer.from(source);
    for (const at of [17, 400, 401, 2900])
        target[at] ^= 0x5a;
    pairs.edited = {
        source,
        target: Buffer.concat([target.subarray(0, 1000), randomBytes(random, 40), target.subarray(1000, 2200),
                               target.subarray(2300)]),
    };
}

// Blocks of the source reordered, one used twice: copies that move both ways through the source.
{
    const source = randomBytes(random, 2400);
    const block = (i) => source.subarray(i * 400, (i + 1) * 400);
    pairs.moved = { source, target: Buffer.concat([block(4), block(1), block(5), block(0), block(4), block(2)]) };
}

// Text that grows runs of one byte and of a repeated phrase: copies from the target itself.
{
    const line = (n) => `line ${n}: ${'the quick brown fox jumps over the lazy dog '.slice(n % 11)}\n`;
    const lines = Array.from({ length: 60 }, (_, n) => line(n));
    const source = Buffer.from(lines.join(''));
    lines.splice(20, 0, '='.repeat(300) + '\n');
    lines.splice(45, 0, 'abc'.repeat(90) + '\n');
    pairs.repeated = { source, target: Buffer.from(lines.join('')) };
}

const kinds = ['SourceRead', 'TargetRead', 'SourceCopy', 'TargetCopy'];
for (const [name, { source, target }] of Object.entries(pairs)) {
    // parse reads the whole ArrayBuffer under its argument: hand it the encoder's own array, not a
    // Buffer that may sit in a shared pool.
    const { buffer: patch } = bps.serialize(bps.build(source, target));
    const { instructions } = bps.parse(patch);
    if (!Buffer.from(bps.apply(instructions, source)).equals(target))
        throw new Error(`${name}: the encoder's own patch does not apply`);
    fs.writeFileSync(path.join(__dirname, `${name}.source`), source);
    fs.writeFileSync(path.join(__dirname, `${name}.target`), target);
    fs.writeFileSync(path.join(__dirname, `${name}.bps`), patch);
    const used = instructions.actions.map((action) => kinds[action.type]);
    console.log(name, patch.length, 'bytes:', [...new Set(used)].join(' '));
}
