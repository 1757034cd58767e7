// Sharing a game: the game records the session as it is played (Module.kelvara.record, the
// same recording the window's --record writes); "Share this game" copies a link whose fragment
// holds it, compressed (deflate-raw) in URL-safe base64, and "Download recording" saves it for
// kelvara --replay or --headless --script. A link with a recording plays it first, with its
// speed and a take-over, then hands the game over; `&move=N` after the recording opens it at
// its N-th placement, paused. The game reads and checks the recording itself; this script
// only carries it.
'use strict';

(function () {
  const kelvara = Module.kelvara;
  // What only the tests read (kelvara-page.js makes the door).
  const probes = window.kelvaraProbes;
  const FRAGMENT = '#recording=';
  const MOVE = 'move=';
  // The largest placement number a link passes on; the game takes a larger one as its last.
  const MOST_MOVE = 2147483647;
  const replayBar = document.getElementById('replay');
  let recording = '';
  // The link data of the shared game while it replays: its whole recording, which Share
  // passes on, whatever part of it has been played.
  let sharedData = null;
  let linkedData = null;

  kelvara.record = (text) => {
    recording += text;
  };
  // A take-over after a step back: the game hands over the recording of the game on screen
  // (the shared beginning), which the new moves then follow.
  kelvara.recordReset = (text) => {
    recording = text;
  };
  probes.recording = () => recording;
  kelvara.replaying = (on) => {
    replayBar.hidden = !on;
    kelvara.replayRunning = on;
    sharedData = on ? linkedData : null;
    if (!on) kelvara.notice('Your game now: play on from here.');
  };
  kelvara.replayRunning = false;
  kelvara.replaySpeed = 1;

  // ---- Links -------------------------------------------------------------------------------

  function toBase64Url(bytes) {
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('damaged');
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (character) => character.charCodeAt(0));
  }

  async function deflate(text) {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The recording in a link's fragment, or a reason it cannot be had: damaged, or larger than
  // the game reads (checked as it is unpacked, so that a small link cannot fill the memory).
  async function inflate(bytes, most) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    const reader = stream.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > most) {
        reader.cancel();
        throw new Error('too large');
      }
      parts.push(value);
    }
    const text = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      text.set(part, at);
      at += part.length;
    }
    return text;
  }

  // A link's data for a recording, and the recording a link's data holds (at most `most`
  // bytes), or a reason it cannot be had; tests/fuzz/link_decoder_property.cjs checks both.
  async function linkData(text) {
    return toBase64Url(await deflate(text));
  }
  function linkText(data, most) {
    return inflate(fromBase64Url(data), most);
  }
  probes.linkData = linkData;
  probes.linkText = linkText;

  // A link's fragment in its parts: the recording's data, and the placement to open at (a
  // number from 0, a larger one than MOST_MOVE taken as MOST_MOVE), or null for none, or
  // false for one that is no such number. Other parts after an '&' are passed over.
  function linkParts(fragment) {
    const [data, ...rest] = fragment.slice(FRAGMENT.length).split('&');
    let move = null;
    for (const part of rest) {
      if (!part.startsWith(MOVE)) continue;
      const digits = part.slice(MOVE.length);
      move = /^[0-9]{1,30}$/.test(digits) ? Math.min(MOST_MOVE, Number(digits)) : false;
    }
    return { data, move };
  }
  probes.linkParts = linkParts;

  // The page's own address with the recording in its fragment, and the placement to open at
  // when one is given. The recording gives the time and the mouse; of the query the volume
  // stays, and nomouse, which hides no pointer then. While a shared game replays, the link is
  // the whole of it.
  async function link(move) {
    const query = new URLSearchParams(window.location.search);
    const kept = new URLSearchParams();
    if (query.has('nomouse')) kept.set('nomouse', '');
    if (query.has('volume')) kept.set('volume', query.get('volume'));
    const search = kept.toString().replace(/^nomouse=(&|$)/, 'nomouse$1');
    const data = sharedData ?? (await linkData(recording));
    const address = window.location.origin + window.location.pathname;
    const at = move === undefined ? '' : '&' + MOVE + move;
    return address + (search ? '?' + search : '') + FRAGMENT + data + at;
  }

  async function share(move) {
    const address = await link(move);
    probes.sharedLink = address;
    const what = move === undefined ? 'this game' : 'move ' + move + ' of this game';
    try {
      await navigator.clipboard.writeText(address);
      kelvara.notice(`The link to ${what} is copied (${address.length} characters).`);
    } catch {
      window.history.replaceState(null, '', address);
      kelvara.notice(`The link to ${what} is in the address bar: copy it from there.`);
    }
  }
  // The link to the shared game at placement k, for the replay's controls.
  kelvara.shareMoment = (k) =>
    share(k).catch(() => kelvara.notice('The link could not be made here.'));

  function download() {
    const file = new Blob([recording], { type: 'text/plain' });
    const anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(file);
    anchor.download = 'kelvara-recording.txt';
    anchor.click();
    setTimeout(() => URL.revokeObjectURL(anchor.href), 0);
  }

  // ---- Controls ----------------------------------------------------------------------------

  function afterButton(action) {
    return () => {
      action();
      document.getElementById('screen').focus();
    };
  }
  document.getElementById('share').addEventListener(
    'click',
    afterButton(() => share().catch(() => kelvara.notice('The link could not be made here.'))),
  );
  document.getElementById('download-recording').addEventListener('click', afterButton(download));
  for (const button of replayBar.querySelectorAll('button[data-speed]')) {
    button.addEventListener(
      'click',
      afterButton(() => {
        kelvara.replaySpeed = Number(button.dataset.speed);
        Module._KelvaraReplaySpeed(kelvara.replaySpeed);
        kelvara.wakeGame();
      }),
    );
  }
  document.getElementById('take-over').addEventListener(
    'click',
    afterButton(() => {
      Module._KelvaraTakeOver();
      kelvara.wakeGame();
    }),
  );

  // ---- A link with a recording -------------------------------------------------------------

  // Before the game's main: the recording goes into the game's memory for --replay, which
  // checks it; what cannot even be unpacked is said here, and a new game starts.
  function loadRecording() {
    if (!window.location.hash.startsWith(FRAGMENT)) return;
    const facts = JSON.parse(Module.UTF8ToString(Module._KelvaraPageFacts()));
    const { data, move } = linkParts(window.location.hash);
    addRunDependency('recording');
    (async () => {
      try {
        if (data.length > (facts.maxRecordingBytes * 4) / 3 + 4) throw new Error('too large');
        const text = await linkText(data, facts.maxRecordingBytes);
        Module.FS.writeFile('/recording.txt', text);
        Module.arguments.push('--replay=/recording.txt');
        linkedData = data;
        if (move === false) {
          kelvara.notice(
            "This link's move is not a move's number: the replay starts at its start.",
          );
        } else if (move !== null) {
          Module.arguments.push('--move=' + move);
        }
      } catch (error) {
        const why = error.message === 'too large' ? 'too large' : 'damaged';
        kelvara.notice(
          "This game's link cannot be replayed: it is " + why + '. Here is a new game.',
        );
      }
      removeRunDependency('recording');
    })();
  }
  Module.preRun.push(loadRecording);

  // A link pasted into this tab changes only the fragment: the page loads again to replay it,
  // once the player agrees to leave a game in progress.
  let address = window.location.href;
  window.addEventListener('hashchange', () => {
    if (!window.location.hash.startsWith(FRAGMENT)) {
      address = window.location.href;
      return;
    }
    const inProgress = kelvara.ended === null && (kelvara.played || kelvara.replayRunning);
    if (inProgress && !window.confirm('Replay the game of this link? The game here ends.')) {
      window.history.replaceState(null, '', address);
      return;
    }
    window.location.reload();
  });
})();
