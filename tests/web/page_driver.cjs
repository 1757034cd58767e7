// What the page's tests and benchmarks share: their command lines' options, a static server
// for the page's folder on 127.0.0.1, ./play --web's own server, and Chromium from the system
// driven by playwright-core (which downloads no browser of its own).
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the folder's files under prefix (a sub-path, as on a real host); resolves to
// { url, close, publish }, where publish(folder) serves another folder from then on, as a
// host does when a new build is uploaded. Nothing outside the folder is served.
function serve(folder, prefix) {
  let root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    const { pathname } = new URL(request.url, 'http://127.0.0.1');
    let file = null;
    if (pathname.startsWith(prefix)) {
      const name = decodeURIComponent(pathname.slice(prefix.length)) || 'index.html';
      const candidate = path.resolve(root, name);
      if (
        candidate.startsWith(root + path.sep) &&
        fs.existsSync(candidate) &&
        fs.statSync(candidate).isFile()
      ) {
        file = candidate;
      }
    }
    if (file === null) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}${prefix}`,
        close: () => server.close(),
        publish: (other) => (root = fs.realpathSync(other)),
      });
    });
  });
}

const SERVE_WEB = path.join(__dirname, '..', '..', 'scripts', 'serve-web.py');

// ./play --web's server (scripts/serve-web.py) for the folder, with its further arguments
// (a free port unless they name one); resolves to { port, url, close } once it listens, and
// close() resolves once the server has ended.
function serveLikePlay(folder, args = ['--port', '0'], env = process.env) {
  const child = spawn('python3', [SERVE_WEB, folder, ...args], { env, stdio: 'pipe' });
  return new Promise((resolve, reject) => {
    let out = '';
    let err = '';
    child.stderr.on('data', (data) => (err += data));
    child.stdout.on('data', (data) => {
      out += data;
      const found = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (found) {
        const ended = new Promise((done) => child.once('exit', done));
        const close = () => {
          child.kill();
          return ended;
        };
        resolve({ port: Number(found[1]), url: found[0], close });
      }
    });
    child.on('exit', (status) => reject(new Error(`serve-web.py ended (${status}): ${err}`)));
  });
}

// The value after name on the command line, else fallback; with neither, the script ends
// naming what it needs.
function option(name, fallback) {
  const at = process.argv.indexOf(name);
  if (at >= 0 && at + 1 < process.argv.length) return process.argv[at + 1];
  if (fallback !== undefined) return fallback;
  throw new Error(path.basename(process.argv[1]) + ': ' + name + ' is needed');
}

// The Chromium named, or the first chromium on PATH.
function findChromium(named) {
  if (named) return named;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (scripts/deps.sh test installs it)');
}

// Headless Chromium that asks nothing of the network: on a closed machine its background
// connections would only fail.
const ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function driver(modules) {
  return require(path.join(path.resolve(modules), 'playwright-core')).chromium;
}

async function launch(modules, chromium) {
  return driver(modules).launch({ executablePath: findChromium(chromium), args: ARGS });
}

// The same with a profile of its own in folder, as a player's browser has one (a browser
// installs no app from a private window); resolves to its one context.
async function launchProfile(modules, chromium, folder, options = {}) {
  return driver(modules).launchPersistentContext(folder, {
    executablePath: findChromium(chromium),
    args: ARGS,
    ...options,
  });
}

module.exports = { option, serve, serveLikePlay, launch, launchProfile, findChromium };
