// What a step costs in a shared game's replay in the page, in headless Chromium on real time:
// from the page asking for placement k to the picture of its moment presented, for every
// placement of a whole game (tests/web/whole_game.txt, 235 placements), one step at a time
// forward as the → key goes, then back as ← goes. A step plays the game again from its start,
// so the last placements cost the most.
//
// node bench/web_seek.cjs [--page DIR] [--modules DIR]
// (defaults: build/web/page and build/web-test/node_modules, as ./check leaves them)
// Goal: at most 100 ms a step.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { option, serve, launch } = require('../tests/web/page_driver.cjs');

const root = path.join(__dirname, '..');
const pageDir = option('--page', path.join(root, 'build/web/page'));
const modules = option('--modules', path.join(root, 'build/web-test/node_modules'));
const recording = fs.readFileSync(path.join(root, 'tests/web/whole_game.txt'));

function describe(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (share) => sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))];
  return (
    `median ${at(0.5).toFixed(1)} ms, 90th percentile ${at(0.9).toFixed(1)} ms, ` +
    `slowest ${sorted[sorted.length - 1].toFixed(1)} ms`
  );
}

(async () => {
  const server = await serve(pageDir, '/kelvara/');
  const browser = await launch(modules, '');
  try {
    const page = await (await browser.newContext()).newPage();
    const data = zlib.deflateRawSync(recording).toString('base64url');
    await page.goto(server.url + '#recording=' + data + '&move=0');
    await page.waitForFunction(
      () => window.kelvaraProbes && window.kelvaraProbes.seekState?.().shown,
      null,
      {
        timeout: 30000,
        polling: 10,
      },
    );
    // Each step timed in the page, from the ask to the present of the picture it arrives at.
    const timed = await page.evaluate(async () => {
      const kelvara = Module.kelvara;
      const probes = window.kelvaraProbes;
      const last = probes.seekState().placements;
      const arrive = () =>
        new Promise((done) => {
          const present = kelvara.present;
          kelvara.present = (pixels) => {
            present(pixels);
            if (probes.seekState().shown) {
              kelvara.present = present;
              done(performance.now());
            }
          };
        });
      async function step(k) {
        const arrived = arrive();
        const from = performance.now();
        probes.seekTo(k);
        const at = await arrived;
        if (probes.seekState().at !== k)
          throw new Error(`asked for ${k}, at ${probes.seekState().at}`);
        return at - from;
      }
      const forward = [];
      for (let k = 1; k <= last; ++k) forward.push(await step(k));
      const back = [];
      for (let k = last - 1; k >= 0; --k) back.push(await step(k));
      return { last, forward, back };
    });
    // The cores this process may run on (taskset), which Chromium's inherit.
    const allowed = fs
      .readFileSync('/proc/self/status', 'utf8')
      .match(/^Cpus_allowed_list:\s*(.*)$/m)[1];
    console.log(
      `A step to each of the ${timed.last} placements, on ${os.availableParallelism()} ` +
        `cores (${allowed}) of ${os.cpus().length}:`,
    );
    console.log(`  forward: ${describe(timed.forward)}`);
    console.log(`  back: ${describe(timed.back)}`);
    console.log(`  to the last placement: ${timed.forward[timed.last - 1].toFixed(1)} ms`);
    const slowest = Math.max(...timed.forward, ...timed.back);
    console.log(`Goal: at most 100 ms a step: ${slowest <= 100 ? 'met' : 'not met'}`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
