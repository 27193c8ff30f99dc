// The Settings app's drawing: the host sends each page as its rows (label, kind, value from the
// page's getter, entries, footer), this script draws them as a grouped table and sends each change
// back as one request. No page logic lives here.
'use strict';

(() => {
  const {post, el, showProblem, listen} = lumiroll;
  const pageNode = document.getElementById('page');
  const titleNode = document.getElementById('title');
  const backButton = document.getElementById('back');
  const backTitle = document.getElementById('back-title');
  const barButton = document.getElementById('button');

  let current = null;     // the page shown, as the host sent it
  let wanted = [];        // the path asked for last: replies to older requests are dropped
  let asked = 0;
  let editing = false;    // edit mode of an editable page
  const titles = [];      // the titles of the pages under the current one, for the back button

  // The path of rows tapped from the root page, kept in the address so that the browser's back
  // and forward buttons and a reload show the same page.
  function pathFromHash() {
    const hash = location.hash.replace(/^#\/?/, '');
    return hash ? hash.split('/').map(decodeURIComponent) : [];
  }
  function hashFor(path) { return '#/' + path.map(encodeURIComponent).join('/'); }
  function samePath(a, b) { return a.length === b.length && a.every((step, i) => step === b[i]); }

  async function show(path) {
    wanted = path;
    const request = ++asked;
    try {
      const reply = await post('/api/page', {path});
      if (request !== asked) return;
      draw(reply.page);
      showProblem(null);
    } catch (error) {
      showProblem(error);
    }
  }

  // A change to a row of the page shown; the reply is the page as it is afterwards.
  async function act(op, row, value) {
    const body = {path: current.path, op};
    const request = ++asked;
    if (row) { body.row = row.index; body.id = row.id; }
    if (value !== undefined) body.value = value;
    try {
      const reply = await post('/api/act', body);
      if (request !== asked) return;
      showProblem(null);
      if (reply.open) openLink(reply.open);
      const closed = current.path.length - reply.page.path.length;
      wanted = reply.page.path;
      draw(reply.page);
      // The page closed itself (Save): the browser's history goes back with it.
      if (closed > 0) history.go(-closed);
    } catch (error) {
      showProblem(error);
      show(current.path);
    }
  }

  // Web addresses open in a new tab; the host opened an app's address only when an app handles it.
  function openLink(url) {
    if (/^(https?|[a-z][a-z0-9+.-]*):/i.test(url) && !/^(javascript|data|vbscript|file):/i.test(url)) {
      window.open(url, '_blank', 'noopener,noreferrer');
    }
  }

  function go(step) {
    const path = current.path.concat([step]);
    titles.push(current.title || '');
    history.pushState(null, '', hashFor(path));
    show(path);
  }

  function sameValue(a, b) { return JSON.stringify(a) === JSON.stringify(b); }

  function entryTitle(row) {
    const at = (row.values || []).findIndex((v) => sameValue(v, row.value));
    return at >= 0 ? row.titles[at] : '';
  }

  // The time a custom cell's picker shows, if it has one.
  function findView(view, kind) {
    if (!view) return null;
    if (view.kind === kind) return view;
    for (const child of view.subviews || []) {
      const found = findView(child, kind);
      if (found) return found;
    }
    return null;
  }

  function rgba(c) {
    return c ? `rgba(${Math.round(c[0] * 255)}, ${Math.round(c[1] * 255)}, ${Math.round(c[2] * 255)}, ${c[3]})` : '';
  }

  function chevron() { return el('span', {class: 'chevron', 'aria-hidden': 'true'}); }

  // One row; `name` is what a screen reader calls its control.
  function drawRow(row, name, page) {
    const label = row.label || '';
    switch (row.kind) {
      case 'switch': {
        const box = el('input', {type: 'checkbox', role: 'switch', class: 'switch', 'aria-label': name,
                                 checked: row.value === true || row.value === 1,
                                 on: {change: () => act('set', row, box.checked)}});
        return el('label', {class: 'cell'}, el('span', {class: 'label', text: label}), box);
      }
      case 'slider': {
        const p = row.properties;
        const number = typeof row.value === 'number' ? row.value : Number(p.min || 0);
        const shown = el('output', {class: 'value', text: String(Math.round(number)), hidden: p.showValue === false});
        const range = el('input', {type: 'range', class: 'slider', min: String(p.min ?? 0), max: String(p.max ?? 1),
                                   step: 'any', value: String(number), 'aria-label': name,
                                   on: {input: () => { shown.textContent = String(Math.round(Number(range.value))); },
                                        change: () => act('set', row, Number(range.value))}});
        return el('div', {class: 'cell'}, label ? el('span', {class: 'label', text: label}) : null, range, shown);
      }
      case 'text': {
        const field = el('input', {type: 'text', class: 'field', placeholder: row.placeholder || '', 'aria-label': name,
                                   value: typeof row.value === 'string' ? row.value : (row.value == null ? '' : String(row.value)),
                                   on: {change: () => act('set', row, field.value)}});
        return el('div', {class: 'cell'}, label ? el('span', {class: 'label', text: label}) : null, field);
      }
      case 'list':
        return el('button', {type: 'button', class: 'cell tappable', 'aria-label': name,
                             on: {click: () => go(row.step)}},
                  el('span', {class: 'label', text: label}), el('span', {class: 'value', text: entryTitle(row)}), chevron());
      case 'link': {
        const icon = row.icon ? el('img', {class: 'icon', src: row.icon, alt: ''}) : null;
        const opensPage = row.opens === 'page';
        return el('button', {type: 'button', class: 'cell tappable', 'aria-label': name,
                             on: {click: () => (opensPage ? go(row.step) : act('tap', row))}},
                  icon, el('span', {class: 'label', text: label}), opensPage ? chevron() : null);
      }
      case 'entry': {
        const chosen = row.index - firstEntry(page) === page.chosen;
        return el('button', {type: 'button', class: 'cell tappable entry', 'aria-pressed': chosen ? 'true' : 'false',
                             'aria-label': name, on: {click: () => act('tap', row)}},
                  el('span', {class: 'label', text: label}), el('span', {class: 'check', 'aria-hidden': 'true', text: chosen ? '✓' : ''}));
      }
      case 'titleValue': {
        const cell = el('div', {class: 'cell'}, el('span', {class: 'label', text: label}),
                        el('span', {class: 'value', text: row.value == null ? '' : String(row.value)}));
        if (editing && row.deletable) {
          cell.prepend(el('button', {type: 'button', class: 'delete', 'aria-label': 'Delete ' + label,
                                     on: {click: () => act('delete', row)}}, el('span', {'aria-hidden': 'true', text: '−'})));
        }
        return cell;
      }
      case 'static': {
        const picker = findView(row.view, 'datePicker');
        if (picker) {
          const time = el('input', {type: 'time', class: 'time', value: picker.time, 'aria-label': name,
                                    on: {change: () => { if (time.value) act('pick', row, time.value.slice(0, 5)); }}});
          return el('div', {class: 'cell picker'}, time);
        }
        return drawCustomCell(row);
      }
      default:
        return el('div', {class: 'cell'}, el('span', {class: 'label', text: label}));
    }
  }

  // A custom cell as its views say: its background, and its labels with their font and colour.
  function drawCustomCell(row) {
    const view = row.view || {};
    const height = Number(row.properties.height) || 44;
    const cell = el('div', {class: 'cell custom'});
    cell.style.height = height + 'px';
    if (view.backgroundColor) cell.style.backgroundColor = rgba(view.backgroundColor);
    const labels = [];
    (function collect(v) {
      if (!v) return;
      if (v.kind === 'label') labels.push(v);
      for (const child of v.subviews || []) collect(child);
    })(view);
    for (const l of labels) {
      const text = el('span', {class: 'custom-label', text: l.text || ''});
      if (l.font) { text.style.fontSize = l.font.size + 'px'; text.style.fontWeight = /Light/.test(l.font.name) ? '300' : ''; }
      if (l.textColor) text.style.color = rgba(l.textColor);
      text.style.textAlign = ['left', 'center', 'right'][l.textAlignment] || 'left';
      cell.append(text);
    }
    if (!labels.length) cell.setAttribute('aria-hidden', 'true');
    return cell;
  }

  function firstEntry(page) { return page.rows.findIndex((r) => r.kind === 'entry'); }

  // Rows grouped into sections: each group row starts one, with its header and its footer.
  function draw(page) {
    current = page;
    if (!page.editable) editing = false;
    while (titles.length > page.path.length) titles.pop();
    if (!samePath(page.path, pathFromHash())) history.replaceState(null, '', hashFor(page.path));
    titleNode.textContent = page.title || '';
    document.title = page.title || 'Settings';
    backButton.hidden = page.path.length === 0;
    backTitle.textContent = titles[titles.length - 1] || 'Back';
    if (page.button) {
      barButton.hidden = false;
      barButton.textContent = page.button;
      barButton.onclick = () => act('save');
    } else if (page.editable) {
      barButton.hidden = false;
      barButton.textContent = editing ? 'Done' : 'Edit';
      barButton.onclick = () => { editing = !editing; draw(current); };
    } else {
      barButton.hidden = true;
      barButton.onclick = null;
    }
    const sections = [];
    let section = null;
    for (const row of page.rows) {
      if (row.kind === 'group' || !section) {
        section = {group: row.kind === 'group' ? row : null, rows: []};
        sections.push(section);
        if (row.kind === 'group') continue;
      }
      section.rows.push(row);
    }
    const nodes = sections.map(({group, rows}) => {
      const header = group && group.label;
      const footer = group && group.properties && group.properties.footerText;
      const list = el('div', {class: 'cells', role: 'group', 'aria-label': header || null},
                      rows.map((row) => drawRow(row, row.label || header || row.placeholder || page.title || '', page)));
      return el('section', {class: 'group' + (rows.length ? '' : ' empty')},
                header ? el('h2', {class: 'header', text: header}) : null,
                rows.length ? list : null,
                footer ? el('p', {class: 'footer', text: footer}) : null);
    });
    pageNode.replaceChildren(...nodes);
  }

  backButton.addEventListener('click', () => history.back());
  window.addEventListener('popstate', () => show(pathFromHash()));
  // An album picker's rows arrive when the library scan ends.
  // The Activator toggle writes the file in the home-screen host: the page reads it again.
  listen({rows: () => show(wanted), device: (event) => { if (event.event === 'activator') show(wanted); }},
         () => show(wanted));
  show(pathFromHash());
})();
