// Measures the browser version: the bytes a first visit costs on the wire from ./play --web's
// server (scripts/serve-web.py, counted by a TCP relay in front of it, headers and the service
// worker's own fetches included) and a second one, the time from navigation to the title's
// first picture on the canvas in headless Chromium, and the CPU time the tab costs while the
// game waits at the coin prompt (10 s, each process's whole CPU time from /proc/PID/stat).
//
// node bench/web_page.cjs [--page DIR] [--modules DIR] [--runs N]
// (defaults: build/web/page and build/web-test/node_modules, as ./check leaves them; 10 runs)
// Goals: a first visit of at most 100 KB on the wire, 500 ms, and 1 % of one core for the
// renderer.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { option, serve, serveLikePlay, launch } = require('../tests/web/page_driver.cjs');
const { settle, median } = require('../tests/web/page_session.cjs');

const root = path.join(__dirname, '..');
const pageDir = option('--page', path.join(root, 'build/web/page'));
const modules = option('--modules', path.join(root, 'build/web-test/node_modules'));
const runs = Number(option('--runs', '10'));
const IDLE_SECONDS = 10;

// A TCP relay to port on 127.0.0.1 that counts every byte both ways.
function countingRelay(port) {
  const counted = { bytes: 0 };
  const relay = net.createServer((client) => {
    const upstream = net.connect(port, '127.0.0.1');
    client.on('data', (data) => (counted.bytes += data.length));
    upstream.on('data', (data) => (counted.bytes += data.length));
    client.pipe(upstream).pipe(client);
    client.on('error', () => upstream.destroy());
    upstream.on('error', () => client.destroy());
  });
  return new Promise((resolve) => {
    relay.listen(0, '127.0.0.1', () =>
      resolve({ port: relay.address().port, counted, close: () => relay.close() }),
    );
  });
}

// A visit that ends once the game waits at the coin prompt and the service worker keeps the
// page, with a second more for anything the browser fetches late (the manifest's icons).
async function visit(page, url) {
  await page.goto(url);
  await settle(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration && registration.active && registration.active.state === 'activated';
  });
  await page.waitForTimeout(1000);
}

async function wireBytes(browser) {
  console.log('The precompressed files (NAME.gz) the server sends:');
  for (const name of fs.readdirSync(pageDir).filter((name) => name.endsWith('.gz'))) {
    console.log(`  ${name}: ${fs.statSync(path.join(pageDir, name)).size} bytes`);
  }
  const server = await serveLikePlay(pageDir);
  const relay = await countingRelay(server.port);
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    // The address a player opens.
    const url = `http://127.0.0.1:${relay.port}/`;
    await visit(page, url);
    const first = relay.counted.bytes;
    relay.counted.bytes = 0;
    await visit(page, url);
    console.log(
      `On the wire from ./play --web's server, headers and the worker's fetches included:`,
    );
    console.log(
      `  first visit ${(first / 1000).toFixed(1)} KB (goal: 100 KB), ` +
        `the next ${(relay.counted.bytes / 1000).toFixed(1)} KB`,
    );
  } finally {
    await context.close();
    relay.close();
    server.close();
  }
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

// The CPU time (user + system) of a whole process, in seconds, from /proc/PID/stat: it counts
// the threads that ended as well, so it never goes back (a sum over the live threads loses
// what a thread that ends in between had run). It moves in steps of one clock tick (10 ms,
// 0.1 % of one core over the 10 s measured).
const clockTicks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
function cpuSeconds(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime, the 14th and 15th fields of the line (the 12th and 13th after the name)
    return (Number(fields[11]) + Number(fields[12])) / clockTicks;
  } catch {
    return null; // the process ended
  }
}

// The cores this script, and the browser it starts, may run on (taskset -c pins them).
function cores() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return /^Cpus_allowed_list:\s*(.*)$/m.exec(status)[1];
}

(async () => {
  const server = await serve(pageDir, '/kelvara/');
  const browser = await launch(modules, '');
  try {
    console.log(`On cores ${cores()} of the ${os.cpus().length} here.`);
    await wireBytes(browser);
    const times = [];
    for (let run = 0; run < runs; ++run) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(server.url + '?time=12:00:00');
      await page.waitForFunction(
        () => window.kelvaraProbes && window.kelvaraProbes.firstPictureMs !== null,
        null,
        { timeout: 30000, polling: 10 },
      );
      times.push(await page.evaluate(() => window.kelvaraProbes.firstPictureMs));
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
    // A process that ended meanwhile counts for nothing rather than for a guess.
    const spent = processes.map((process, i) => {
      const after = cpuSeconds(process.pid);
      return after === null || before[i] === null ? 0 : after - before[i];
    });
    const renderer = renderers.reduce((sum, process) => sum + spent[processes.indexOf(process)], 0);
    const all = spent.reduce((sum, seconds) => sum + seconds, 0);
    const share = (seconds) => ((100 * seconds) / IDLE_SECONDS).toFixed(1) + ' %';
    console.log(`The tab at the coin prompt, ${IDLE_SECONDS} s:`);
    console.log(
      `  renderer ${share(renderer)} of one core (goal: 1 %); all of Chromium's ` +
        `${processes.length} processes ${share(all)} (to 0.1 %, a clock tick in 10 s)`,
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
