// Compares the time from navigation to the title's first picture on the canvas, in headless
// Chromium, from ./play --web's server (scripts/serve-web.py) and from a plain static server
// (the browser tests' own) for the same files, in one run: each visit in a new profile, the
// two servers taking turns, so that a busy moment of the machine falls on both alike.
//
// node bench/web_first_picture.cjs [--page DIR] [--modules DIR] [--runs N]
// (defaults: build/web/page and build/web-test/node_modules, as ./check leaves them; 20 runs)
// Goal: ./play --web's median within 10 % of the plain server's.
'use strict';

const path = require('node:path');
const { option, serve, serveLikePlay, launch } = require('../tests/web/page_driver.cjs');
const { median } = require('../tests/web/page_session.cjs');

const root = path.join(__dirname, '..');
const pageDir = option('--page', path.join(root, 'build/web/page'));
const modules = option('--modules', path.join(root, 'build/web-test/node_modules'));
const runs = Number(option('--runs', '20'));

async function firstPicture(browser, url) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(url + '?time=12:00:00');
    await page.waitForFunction(
      () => window.kelvaraProbes && window.kelvaraProbes.firstPictureMs !== null,
      null,
      { timeout: 30000, polling: 10 },
    );
    return await page.evaluate(() => window.kelvaraProbes.firstPictureMs);
  } finally {
    await context.close();
  }
}

(async () => {
  const plain = await serve(pageDir, '/kelvara/');
  const play = await serveLikePlay(pageDir);
  const browser = await launch(modules, '');
  try {
    const servers = [
      { name: "./play --web's server", url: play.url, times: [] },
      { name: 'a plain static server', url: plain.url, times: [] },
    ];
    for (const server of servers) await firstPicture(browser, server.url); // warm both once
    for (let run = 0; run < runs; ++run) {
      for (const server of run % 2 ? servers : [...servers].reverse()) {
        server.times.push(await firstPicture(browser, server.url));
      }
    }
    console.log(`Navigation to the title's first picture, ${runs} runs each, taking turns:`);
    for (const server of servers) {
      console.log(
        `  ${server.name}: median ${median(server.times).toFixed(0)} ms, fastest ` +
          `${Math.min(...server.times).toFixed(0)} ms, slowest ` +
          `${Math.max(...server.times).toFixed(0)} ms`,
      );
    }
    const ratio = median(servers[0].times) / median(servers[1].times);
    console.log(
      `  ./play --web's median is ${(100 * ratio).toFixed(0)} % of the plain one's ` +
        `(goal: at most 110 %)`,
    );
  } finally {
    await browser.close();
    play.close();
    plain.close();
  }
})().catch((error) => {
  console.error('web_first_picture: ' + error.message);
  process.exit(1);
});
