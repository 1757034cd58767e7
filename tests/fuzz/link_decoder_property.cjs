// The page's link decoder (kelvara-replay.js: the fragment's URL-safe base64, then deflate-raw)
// under any fragment, through fast-check: what it unpacks is what the bytes hold, never more
// than it is allowed, and anything else is refused rather than thrown past the page's catch or
// left hanging; the placement a link opens at (&move=N) is a number the game can take, or
// refused. It runs the page's own script in Node, which has the browser's streams.
//
// node link_decoder_property.cjs --modules DIR   (DIR: node_modules holding fast-check)
// A longer run: KELVARA_PROPERTY_RUNS=N (inputs per property) and KELVARA_PROPERTY_SEED=S.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const vm = require('node:vm');
const zlib = require('node:zlib');

const modules = process.argv[process.argv.indexOf('--modules') + 1];
const fc = require(path.resolve(modules, 'fast-check'));

// Whatever the page's script asks of the page when it loads and does not use: any property
// is one more of these, and calling one does nothing.
const anything = new Proxy(function () {}, {
  get: (target, name) => (name === Symbol.toPrimitive ? () => '' : anything),
  apply: () => anything,
});

// The page's script, with as much of a page around it as it asks for when it loads.
function loadDecoder() {
  const kelvara = { notice() {} };
  const kelvaraProbes = {};
  const location = { hash: '', href: '/', search: '', origin: '', pathname: '/' };
  const context = vm.createContext({
    Module: { kelvara, preRun: [] },
    document: anything,
    window: new Proxy({ location, kelvaraProbes }, { get: (page, name) => page[name] ?? anything }),
    navigator: anything,
    atob,
    btoa,
    Blob,
    Response,
    CompressionStream,
    DecompressionStream,
    Uint8Array,
    String,
    Error,
  });
  const script = path.join(__dirname, '../../src/host/web/page/kelvara-replay.js');
  vm.runInContext(fs.readFileSync(script, 'utf8'), context, { filename: script });
  return kelvaraProbes;
}

const { linkData, linkText, linkParts } = loadDecoder();
const MOST = 4096;
const SEED = Number(process.env.KELVARA_PROPERTY_SEED || 1);
const RUNS = { numRuns: Number(process.env.KELVARA_PROPERTY_RUNS || 2000), seed: SEED };

// What the decoder made of a fragment: the bytes, or why not.
async function decoded(data, most = MOST) {
  try {
    return { bytes: Buffer.from(await linkText(data, most)) };
  } catch (error) {
    return { refused: error && error.message };
  }
}

test('a recording comes back byte for byte from the link the page makes of it', async () => {
  await fc.assert(
    fc.asyncProperty(fc.string({ unit: 'binary', maxLength: 600 }), async (text) => {
      const data = await linkData(text);
      assert.match(data, /^[A-Za-z0-9_-]*$/);
      assert.deepEqual((await decoded(data, 1 << 20)).bytes, Buffer.from(text, 'utf8'));
    }),
    RUNS,
  );
});

// Any fragment of the link's letters or of any others: unpacked as zlib unpacks the same bytes,
// or refused; "too large" only for more than the decoder may unpack.
test('any fragment unpacks to what its bytes hold, or is refused', async () => {
  const letters = fc.constantFrom(
    ...'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_+/=%#'.split(''),
  );
  const fragment = fc.oneof(
    fc.string({ unit: letters, maxLength: 400 }),
    fc.string({ maxLength: 50 }),
    fc
      .uint8Array({ maxLength: 300 })
      .map((bytes) => zlib.deflateRawSync(bytes).toString('base64url')),
    fc
      .tuple(fc.uint8Array({ maxLength: 300 }), fc.nat(400), fc.nat(255))
      .map(([bytes, at, value]) => {
        const packed = zlib.deflateRawSync(bytes);
        if (packed.length > 0) packed[at % packed.length] = value;
        return packed.toString('base64url');
      }),
  );
  await fc.assert(
    fc.asyncProperty(fragment, async (data) => {
      const got = await decoded(data);
      let expected = null;
      try {
        if (/^[A-Za-z0-9_-]*$/.test(data) && data.length % 4 !== 1) {
          expected = zlib.inflateRawSync(Buffer.from(data, 'base64url'), {
            maxOutputLength: MOST + 1,
          });
        }
      } catch {
        expected = null;
      }
      if (got.bytes) {
        assert.ok(got.bytes.length <= MOST);
        assert.ok(expected, 'unpacked what zlib refuses');
        assert.deepEqual(got.bytes, expected.subarray(0, got.bytes.length));
        assert.equal(got.bytes.length, expected.length);
      } else if (got.refused === 'too large') {
        assert.ok(!expected || expected.length > MOST, 'refused as too large: ' + data);
      } else {
        assert.notEqual(got.refused, undefined, 'refused without a reason');
      }
    }),
    RUNS,
  );
});

// A small link that unpacks to much more than the decoder may take is refused as it unpacks,
// and one of exactly as much is taken.
test('a link unpacks to at most what the decoder may take', async () => {
  const sizes = fc.oneof(fc.nat(3 * MOST), fc.integer({ min: MOST - 64, max: MOST + 64 }));
  await fc.assert(
    fc.asyncProperty(sizes, fc.nat(255), async (size, byte) => {
      const data = zlib.deflateRawSync(Buffer.alloc(size, byte)).toString('base64url');
      const got = await decoded(data);
      if (size <= MOST) {
        assert.equal(got.bytes && got.bytes.length, size);
      } else {
        assert.equal(got.refused, 'too large');
      }
    }),
    { numRuns: Math.round(RUNS.numRuns * 0.15), seed: SEED },
  );
});

// The fragment's parts: the recording's data up to the first '&', and of its parts after it
// the last `move=` one, taken only as digits (a larger number than the game counts comes as
// the largest, which the game takes as its last placement); anything else there is no move.
test('a link opens at the move it names, or at none, whatever follows its recording', async () => {
  const MOST_MOVE = 2 ** 31 - 1;
  const letters = fc.constantFrom(...'AZaz09-_+/=%#&mover.e '.split(''));
  const value = fc.oneof(
    fc.nat({ max: MOST_MOVE }).map(String),
    fc.bigInt({ min: 0n, max: 10n ** 30n - 1n }).map(String),
    fc.string({ unit: letters, maxLength: 12 }),
    fc.constantFrom('', '-1', '1e3', '0x10', ' 7', '7 ', '+7', '３４', '0007', 'NaN'),
  );
  const part = fc.oneof(
    value.map((v) => 'move=' + v),
    fc.string({ unit: letters, maxLength: 12 }),
  );
  const data = fc.string({ unit: fc.constantFrom(...'AZaz09-_'.split('')), maxLength: 40 });
  await fc.assert(
    fc.property(data, fc.array(part, { maxLength: 4 }), (data, parts) => {
      const fragment = '#recording=' + [data, ...parts].join('&');
      const got = linkParts(fragment);
      assert.equal(got.data, data);
      const moves = fragment
        .split('&')
        .slice(1)
        .filter((p) => p.startsWith('move='));
      if (moves.length === 0) {
        assert.equal(got.move, null);
        return;
      }
      const digits = moves[moves.length - 1].slice('move='.length);
      if (/^[0-9]{1,30}$/.test(digits)) {
        const named = BigInt(digits);
        assert.equal(got.move, named > BigInt(MOST_MOVE) ? MOST_MOVE : Number(named), fragment);
      } else {
        assert.equal(got.move, false, fragment);
      }
    }),
    RUNS,
  );
  // The page's own link to a move comes back as that move.
  for (const move of [0, 1, 34, 112, MOST_MOVE]) {
    assert.deepEqual({ ...linkParts('#recording=AbC-_9&move=' + move) }, { data: 'AbC-_9', move });
  }
  assert.equal(linkParts('#recording=AbC&move=' + '9'.repeat(31)).move, false);
});
