// Scores the browser version with Lighthouse: the page as ./play --web's server sends it
// (scripts/serve-web.py, compressed, with its cache headers), opened in the system's Chromium
// (headless), on Lighthouse's mobile preset (a mid-range phone on a slow 4G line, by its
// simulated throttling) and its desktop preset. Prints each run's four category scores, their
// median, every audit short of full marks and any that could not run, with its id and title,
// and the last run's timings.
//
// node bench/web_lighthouse.cjs [--page DIR] [--runs N] [--chromium PATH] [--save DIR]
// (defaults: build/web/page, as scripts/build-web.sh leaves it; 3 runs of each preset; the
// Chromium named by CHROME_PATH, else the first chromium on PATH; --save writes each run's
// whole report to DIR/PRESET-RUN.json, for Lighthouse's viewer)
// Goals: 100 for accessibility, best practices and SEO on both presets; performance at least
// 95 on the mobile preset and 100 on the desktop one.
//
// Lighthouse is heavy (about 190 MB with its dependencies), so neither ./check nor the page's
// tests install it: this script installs bench/lighthouse's packages into build/lighthouse,
// as bench/lighthouse/package-lock.json has them, the first time and whenever the lock file
// changes.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { option, serveLikePlay, findChromium } = require('../tests/web/page_driver.cjs');
const { median } = require('../tests/web/page_session.cjs');

const root = path.join(__dirname, '..');
const pageDir = option('--page', path.join(root, 'build/web/page'));
const runs = Number(option('--runs', '3'));
const chromium = findChromium(option('--chromium', process.env.CHROME_PATH || ''));
const saveDir = option('--save', '');
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];

// bench/lighthouse's packages in build/lighthouse, installed again only when the lock changed.
function installed() {
  const from = path.join(__dirname, 'lighthouse');
  const to = path.join(root, 'build/lighthouse');
  const lock = fs.readFileSync(path.join(from, 'package-lock.json'));
  const stamp = path.join(to, 'installed-lock.json');
  if (
    !fs.existsSync(path.join(to, 'node_modules')) ||
    !fs.existsSync(stamp) ||
    !lock.equals(fs.readFileSync(stamp))
  ) {
    console.log('Installing Lighthouse into build/lighthouse ...');
    fs.mkdirSync(to, { recursive: true });
    for (const name of ['package.json', 'package-lock.json']) {
      fs.copyFileSync(path.join(from, name), path.join(to, name));
    }
    execFileSync('npm', ['ci', '--prefix', to, '--no-audit', '--no-fund', '--loglevel=error'], {
      stdio: 'inherit',
    });
    fs.writeFileSync(stamp, lock);
  }
  return path.join(to, 'node_modules');
}

// Both packages are ES modules, loaded from the build folder by their entry files.
async function load(modules, file) {
  return import(pathToFileURL(path.join(modules, file)).href);
}

// One Lighthouse run of url in a Chromium of its own, with a profile of its own (so that no
// run finds the service worker or the cache of another); resolves to its report (the LHR).
async function audit(tools, url, config) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvara-lighthouse-'));
  const chrome = await tools.launcher.launch({
    chromePath: chromium,
    userDataDir: profile,
    chromeFlags: [
      '--headless=new',
      '--no-sandbox', // as root the sandbox does not start
      '--disable-gpu',
      '--disable-quic',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  try {
    const result = await tools.lighthouse(
      url,
      { port: chrome.port, output: 'json', logLevel: 'error', onlyCategories: CATEGORIES },
      config,
    );
    return result.lhr;
  } finally {
    await chrome.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// The audits short of full marks (those a category weighs whose score is below 1: those that
// keep it from 100, and those that round to it), and those that could not run at all (an
// error counts for nothing, so a 100 beside one would not be the whole truth).
function failing(lhr) {
  const found = new Map();
  for (const id of CATEGORIES) {
    for (const ref of lhr.categories[id].auditRefs) {
      const audit = lhr.audits[ref.id];
      if (audit.scoreDisplayMode === 'error') {
        found.set(ref.id, `${id}: ${ref.id}: ${audit.title}: could not run: ${audit.errorMessage}`);
      } else if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
        const shown = audit.displayValue ? ` (${audit.displayValue})` : '';
        found.set(ref.id, `${id}: ${ref.id}: ${audit.title}${shown}, score ${audit.score}`);
      }
    }
  }
  return found;
}

const score = (lhr, id) => Math.round(lhr.categories[id].score * 100);

(async () => {
  const modules = installed();
  const tools = {
    lighthouse: (await load(modules, 'lighthouse/core/index.js')).default,
    launcher: await load(modules, 'chrome-launcher/dist/index.js'),
  };
  const desktop = (await load(modules, 'lighthouse/core/config/desktop-config.js')).default;
  const server = await serveLikePlay(pageDir);
  try {
    for (const [preset, config] of [
      ['mobile', undefined],
      ['desktop', desktop],
    ]) {
      const reports = [];
      for (let run = 0; run < runs; ++run) {
        const lhr = await audit(tools, server.url, config);
        reports.push(lhr);
        if (saveDir) {
          fs.mkdirSync(saveDir, { recursive: true });
          fs.writeFileSync(path.join(saveDir, `${preset}-${run + 1}.json`), JSON.stringify(lhr));
        }
        for (const warning of lhr.runWarnings) console.log(`  Lighthouse warns: ${warning}`);
        const scores = CATEGORIES.map((id) => `${id} ${score(lhr, id)}`).join(', ');
        console.log(`${preset} run ${run + 1}: ${scores}`);
      }
      const medians = CATEGORIES.map((id) => `${id} ${median(reports.map((r) => score(r, id)))}`);
      console.log(
        `${preset}, median of ${runs} (Lighthouse ${reports[0].lighthouseVersion}, ` +
          `${reports[0].environment.hostUserAgent.match(/Chrome\/[\d.]+/)}): ${medians.join(', ')}`,
      );
      const seen = new Map();
      for (const lhr of reports) {
        for (const [id, line] of failing(lhr)) {
          seen.set(id, { line, times: (seen.get(id)?.times || 0) + 1 });
        }
      }
      for (const { line, times } of seen.values()) {
        console.log(`  short of full marks in ${times} of ${runs} runs: ${line}`);
      }
      const last = reports[reports.length - 1].audits;
      const metrics = [
        'first-contentful-paint',
        'largest-contentful-paint',
        'total-blocking-time',
        'cumulative-layout-shift',
        'speed-index',
      ].map((id) => `${id} ${last[id].displayValue}`);
      console.log(`  the last run's metrics: ${metrics.join(', ')}`);
    }
  } finally {
    server.close();
  }
})().catch((error) => {
  console.error('web_lighthouse: ' + error.message);
  process.exit(1);
});
