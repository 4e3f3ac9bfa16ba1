// A stand-in for the page until the real one is built: shows the window's
// label and the answer of one command through the shell's bridge.
const root = document.getElementById('root');
const bridge = window.__TESMORA__;
const line = (text) => {
  const p = document.createElement('p');
  p.textContent = text;
  root.appendChild(p);
  return p;
};
if (!bridge) {
  line('No bridge');
} else {
  line(`Window: ${bridge.windowLabel}`);
  const version = line('Version: …');
  version.id = 'version';
  bridge.invoke('plugin:app|version').then(
    (value) => { version.textContent = `Version: ${value}`; },
    (error) => { version.textContent = `Version failed: ${error}`; },
  );
}
