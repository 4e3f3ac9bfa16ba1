// The relay between the page and the shell. It runs in the shell's own script
// world of the main frame only, so neither the page's scripts nor any frame
// can reach the message handler except through the calls relayed here.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tesmora;
  const ANSWER = 'tesmora-answer:';

  const reply = (id, body) => {
    const detail = JSON.stringify(Object.assign({ id }, body));
    document.dispatchEvent(new CustomEvent('tesmora-bridge:reply', { detail }));
  };

  document.addEventListener('tesmora-bridge:call', (event) => {
    if (typeof event.detail !== 'string') return;
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    // Cancelling tells the caller that the relay took the call.
    event.preventDefault();
    if (!channel) {
      reply(call.id, { lost: true });
      return;
    }
    // The shell answers with a message text behind ANSWER (an error reply by
    // WebKit's reckoning); any other rejection never reached the shell.
    channel.postMessage(JSON.stringify({ cmd: call.cmd, args: call.args })).then(
      (answer) => reply(call.id, { answer: typeof answer === 'string' ? answer : null }),
      (error) => {
        const text = typeof error === 'string' ? error : error && typeof error.message === 'string' ? error.message : '';
        if (text.startsWith(ANSWER)) reply(call.id, { answer: text.slice(ANSWER.length) });
        else reply(call.id, { lost: true });
      },
    );
  });
})();
