// What the page's test and its benchmark share: a static server for the page's folder on
// 127.0.0.1, and Chromium from the system driven by playwright-core (which downloads no
// browser of its own).
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
};

// Serves the folder's files under prefix (a sub-path, as on a real host); resolves to
// { url, close }. Nothing outside the folder is served.
function serve(folder, prefix) {
  const root = fs.realpathSync(folder);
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
      });
    });
  });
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
async function launch(modules, chromium) {
  const { chromium: driver } = require(path.join(path.resolve(modules), 'playwright-core'));
  return driver.launch({
    executablePath: findChromium(chromium),
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

module.exports = { serve, launch, findChromium };
