// Measures the browser version: the page's transfer size (every file gzip-compressed), the time
// from navigation to the title's first picture on the canvas in headless Chromium, and the CPU
// time the tab costs while the game waits at the coin prompt (10 s, read from /proc).
//
// node bench/web_page.cjs [--page DIR] [--modules DIR] [--runs N]
// (defaults: build/web/page and build/web-test/node_modules, as ./check leaves them; 10 runs)
// Goals: at most 300 KB, 500 ms, and 1 % of one core for the renderer.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { serve, launch } = require('../tests/web/page_driver.cjs');

const root = path.join(__dirname, '..');
function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const pageDir = option('--page', path.join(root, 'build/web/page'));
const modules = option('--modules', path.join(root, 'build/web-test/node_modules'));
const runs = Number(option('--runs', '10'));
const IDLE_SECONDS = 10;

function transferBytes() {
  let total = 0;
  for (const name of fs.readdirSync(pageDir)) {
    const bytes = fs.readFileSync(path.join(pageDir, name));
    const packed = zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`  ${name}: ${bytes.length} bytes, ${packed} gzip-compressed`);
    total += packed;
  }
  return total;
}

// The processes below pid, with their command lines.
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length > 0) {
    const next = queue.shift();
    for (const child of children.get(next) || []) {
      const command = fs.readFileSync(`/proc/${child}/cmdline`, 'utf8').replace(/\0/g, ' ');
      found.push({ pid: child, command });
      queue.push(child);
    }
  }
  return found;
}

// The time a process's threads have run on a CPU, in seconds (to the nanosecond, from the
// scheduler's statistics; /proc/PID/stat counts only in 10 ms steps).
function cpuSeconds(pid) {
  let nanoseconds = 0;
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      nanoseconds += Number(
        fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0],
      );
    } catch {
      // a thread that ended meanwhile
    }
  }
  return nanoseconds / 1e9;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function settle(page) {
  await page.waitForFunction(() => window.Module && Module.kelvara.settled(), null, {
    timeout: 30000,
    polling: 50,
  });
}

(async () => {
  console.log('Transfer size:');
  const bytes = transferBytes();
  console.log(`  all files: ${(bytes / 1000).toFixed(1)} KB gzip-compressed (goal: 300 KB)`);

  const server = await serve(pageDir, '/kelvara/');
  const browser = await launch(modules, '');
  try {
    const times = [];
    for (let run = 0; run < runs; ++run) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(server.url + '?time=12:00:00');
      await page.waitForFunction(
        () => window.Module && Module.kelvara.firstPictureMs !== null,
        null,
        { timeout: 30000, polling: 10 },
      );
      times.push(await page.evaluate(() => Module.kelvara.firstPictureMs));
      await context.close();
    }
    console.log(`Navigation to the title's first picture, ${runs} runs, each in a new profile:`);
    console.log(
      `  median ${median(times).toFixed(0)} ms, fastest ${Math.min(...times).toFixed(0)}` +
        ` ms, slowest ${Math.max(...times).toFixed(0)} ms (goal: 500 ms)`,
    );

    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.url + '?time=12:00:00');
    await settle(page);
    await page.waitForTimeout(1000);
    const processes = descendants(process.pid); // Chromium runs below this script
    const renderers = processes.filter((process) => process.command.includes('--type=renderer'));
    const before = processes.map((process) => cpuSeconds(process.pid));
    await page.waitForTimeout(IDLE_SECONDS * 1000);
    const spent = processes.map((process, i) => cpuSeconds(process.pid) - before[i]);
    const renderer = renderers.reduce((sum, process) => sum + spent[processes.indexOf(process)], 0);
    const all = spent.reduce((sum, seconds) => sum + seconds, 0);
    const share = (seconds) => ((100 * seconds) / IDLE_SECONDS).toFixed(3) + ' %';
    console.log(`The tab at the coin prompt, ${IDLE_SECONDS} s:`);
    console.log(
      `  renderer ${share(renderer)} of one core (goal: 1 %); all of Chromium's ` +
        `${processes.length} processes ${share(all)}`,
    );
    await context.close();
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error('web_page: ' + error.message);
  process.exit(1);
});
