// The Settings app's drawing: the host sends each page as its rows (label, kind, value from the
// page's getter, entries, footer), this script draws them as a grouped table and sends each change
// back as one request through settings_transport.js. No page logic lives here. What a page holds
// between requests (its pages, a picker's time, edit mode) the host keeps for this tab, named by an
// id the transport keeps for it.
'use strict';

(() => {
  const {el, showProblem, thumbnail} = lumiroll;
  const {act, go, back, samePath, pathFromHash, hashFor} = settingsTransport;
  const pageNode = document.getElementById('page');
  const titleNode = document.getElementById('title');
  const backButton = document.getElementById('back');
  const backTitle = document.getElementById('back-title');
  const barButton = document.getElementById('button');

  let current = null;       // the page drawn, as the host sent it
  let confirming = null;    // the key of the moment row whose deletion waits for its confirmation
  const fieldProblems = new Map();  // row key -> {typed, message}: a refused text, until the next edit

  function sameValue(a, b) { return JSON.stringify(a) === JSON.stringify(b); }

  function entryTitle(row) {
    const at = (row.values || []).findIndex((v) => sameValue(v, row.value));
    return at >= 0 ? row.titles[at] : '';
  }

  // The view of a kind inside a custom cell's views, if it has one.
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

  function keyOf(row) { return `${row.index}:${row.id == null ? '' : row.id}:${row.label || ''}`; }

  // A line under a row: what the host will do instead (a note, in red: the value is not used), or
  // why a value was refused.
  function noteId(key) { return 'note-' + key.replace(/[^A-Za-z0-9]/g, '_'); }
  function noteFor(key, text, refused) {
    return el('p', {class: refused ? 'row-note refused' : 'row-note unused', id: noteId(key),
                    role: refused ? 'alert' : null, text});
  }
  // A control is described by its note only while one shows.
  function describedBy(control, note) {
    if (note) control.setAttribute('aria-describedby', note.id);
    else control.removeAttribute('aria-describedby');
  }

  function two(n) { return String(n).padStart(2, '0'); }

  // The element of that key now in the page: a handler drawn before a redraw finds the live one.
  function live(key, fallback) { return pageNode.querySelector(`[data-key="${CSS.escape(key)}"]`) || fallback; }

  // A 24-hour time picker in the phone's manner: an hour wheel and a minute wheel, and the time as
  // text to type. Turning a wheel settles after a moment; a typed time is sent as typed, and the
  // host refuses what is no time.
  function drawPicker(row, name, key) {
    const refused = row.refused || null;
    let [hours, minutes] = (row.view && findView(row.view, 'datePicker').time || '00:00').split(':').map(Number);
    const fieldId = 'field-' + key.replace(/[^A-Za-z0-9]/g, '_');
    // Room for "12:30 a.m." and more: what is too long is refused with its reason, never cut.
    const field = el('input', {type: 'text', class: 'time-field', autocomplete: 'off', id: fieldId,
                               maxlength: '32', 'aria-label': name, 'data-key': key + ':field',
                               value: refused ? refused.typed : `${two(hours)}:${two(minutes)}`});
    const hint = el('span', {class: 'time-hint', text: 'HH:MM or 8:30 PM'});
    let settle = null;
    // The wheels' time as the page shows it: a redraw while a wheel is turned keeps that wheel and
    // replaces the other, so neither one's own copy of the time can be trusted alone.
    const wheelValue = (i, fallback) => {
      const node = pageNode.querySelector(`[data-key="${CSS.escape(`${key}:wheel${i}`)}"]`);
      return node ? Number(node.getAttribute('aria-valuenow')) : fallback;
    };
    const wheelsTime = () => `${two(wheelValue(0, hours))}:${two(wheelValue(1, minutes))}`;
    // Sends the time typed, or with `turned` the wheels' time (the field may have been redrawn).
    const send = (turned = false) => {
      clearTimeout(settle);
      settle = null;
      const time = turned === true ? wheelsTime() : fieldNow().value;
      return act('pick', row, time, true).then((error) => {
        if (error) { refuse(error); return error; }
        // The field shows the time stored, as the host read what was typed.
        const now = current && current.rows.find((r) => keyOf(r) === key);
        const picked = now && findView(now.view, 'datePicker');
        if (picked && picked.time && fieldNow().value === time) fieldNow().value = picked.time;
        return null;
      });
    };
    const wheels = [
      {label: `${name} hours`, count: 24, get: () => hours, set: (v) => { hours = v; }},
      {label: `${name} minutes`, count: 60, get: () => minutes, set: (v) => { minutes = v; }},
    ].map((w, i, all) => {
      const column = el('div', {class: 'wheel', role: 'spinbutton', tabindex: '0', 'aria-label': w.label,
                                'aria-valuemin': '0', 'aria-valuemax': String(w.count - 1), 'data-key': `${key}:wheel${i}`});
      const paint = () => {
        const v = w.get();
        column.setAttribute('aria-valuenow', String(v));
        column.setAttribute('aria-valuetext', two(v));
        column.replaceChildren(...[-2, -1, 0, 1, 2].map((d) => {
          const n = (v + d + w.count) % w.count;
          return el('span', {class: d === 0 ? 'wheel-item chosen' : 'wheel-item', 'aria-hidden': 'true', text: two(n),
                             on: {click: () => turn(n - v)}});
        }));
      };
      let typedDigits = '';
      const turn = (by, to) => {
        const v = to !== undefined ? to : (w.get() + by + w.count * 100) % w.count;
        w.set(v);
        paint();
        fieldNow().value = wheelsTime();
        clearProblem();
        clearTimeout(settle);
        settle = setTimeout(() => send(true), 400);
      };
      column.addEventListener('keydown', (e) => {
        const moves = {ArrowUp: -1, ArrowDown: 1, PageUp: -5, PageDown: 5};
        if (e.key in moves) turn(moves[e.key]);
        else if (e.key === 'Home') turn(0, 0);
        else if (e.key === 'End') turn(0, w.count - 1);
        else if (/^[0-9]$/.test(e.key)) {
          // As a native time field: two digits, or one that cannot start two, then on to the next wheel.
          let digits = typedDigits + e.key;
          if (Number(digits) >= w.count) digits = e.key;
          turn(0, Number(digits));
          const done = digits.length === 2 || Number(digits) * 10 >= w.count;
          typedDigits = done ? '' : digits;
          if (done && i + 1 < all.length) {
            const nextWheel = live(`${key}:wheel${i + 1}`, null);
            if (nextWheel) nextWheel.focus();
          }
        } else return;
        e.preventDefault();
      });
      column.addEventListener('blur', () => { typedDigits = ''; });
      column.addEventListener('wheel', (e) => { e.preventDefault(); turn(Math.sign(e.deltaY)); }, {passive: false});
      // Dragged as a wheel is: a step for each item's height moved, upwards to later values.
      let dragFrom = null;
      column.addEventListener('pointerdown', (e) => { dragFrom = e.clientY; });
      column.addEventListener('pointermove', (e) => {
        if (dragFrom === null) return;
        // Held once it moves, so a tap on a value still chooses that value.
        if (!column.hasPointerCapture(e.pointerId) && Math.abs(dragFrom - e.clientY) > 6) column.setPointerCapture(e.pointerId);
        const steps = Math.trunc((dragFrom - e.clientY) / 30);
        if (steps) { dragFrom -= steps * 30; turn(steps); }
      });
      const endDrag = () => { dragFrom = null; };
      column.addEventListener('pointerup', endDrag);
      column.addEventListener('pointercancel', endDrag);
      paint();
      return column;
    });
    let note = refused ? noteFor(key, refused.message, true) : null;
    if (note) field.setAttribute('aria-invalid', 'true');
    describedBy(field, note);
    const holder = el('div', {class: 'row-note-holder', 'data-key': key + ':note'}, note);
    const fieldNow = () => live(key + ':field', field);
    function refuse(error) {
      note = noteFor(key, String(error.message || error), true);
      live(key + ':note', holder).replaceChildren(note);
      fieldNow().setAttribute('aria-invalid', 'true');
      describedBy(fieldNow(), note);
    }
    function clearProblem() {
      live(key + ':note', holder).replaceChildren();
      fieldNow().removeAttribute('aria-invalid');
      describedBy(fieldNow(), null);
    }
    field.addEventListener('input', clearProblem);
    field.addEventListener('change', () => send());
    field.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      // Enter takes the time; on a page whose button saves (Add moment), it saves too.
      send().then((error) => { if (!error && current && current.button === 'Save' && barButton.onclick) barButton.onclick(); });
    });
    // A turn not yet settled goes before the page's button.
    pendingPicks.add(() => (settle ? send(true) : null));
    return [el('div', {class: 'cell picker'},
               el('div', {class: 'wheels'}, wheels[0], el('span', {class: 'wheel-colon', 'aria-hidden': 'true', text: ':'}), wheels[1]),
               el('label', {class: 'time-typed'}, hint, field)),
            holder];
  }
  const pendingPicks = new Set();

  // A moment row in edit mode: the minus asks, the Delete button beside the row deletes.
  function drawMoment(row, label, key) {
    const cell = el('div', {class: 'cell'}, el('span', {class: 'label', text: label}),
                    el('span', {class: 'value', text: row.value == null ? '' : String(row.value)}));
    if (!(current && current.editing && row.deletable)) return cell;
    const asking = confirming === key;
    cell.prepend(el('button', {type: 'button', class: 'delete', 'aria-label': 'Delete ' + label, 'aria-expanded': asking ? 'true' : 'false',
                               'data-key': key + ':minus',
                               on: {click: () => { confirming = asking ? null : key; redrawRow(key, asking ? ':minus' : ':confirm'); }}},
                         el('span', {class: 'minus', 'aria-hidden': 'true'})));
    if (asking) {
      cell.append(el('button', {type: 'button', class: 'confirm-delete', 'data-key': key + ':confirm', 'aria-label': 'Delete ' + label + ' now',
                                on: {click: () => { confirming = null; act('delete', row); },
                                     keydown: (e) => { if (e.key === 'Escape') { confirming = null; redrawRow(key, ':minus'); } }}},
                          'Delete'));
    }
    return cell;
  }

  // One row; `name` is what a screen reader calls its control when the row shows no label.
  function drawRow(row, name, page, key) {
    const label = row.label || '';
    switch (row.kind) {
      case 'switch': {
        const box = el('input', {type: 'checkbox', role: 'switch', class: 'switch', 'data-key': key,
                                 checked: row.value === true || row.value === 1,
                                 on: {change: () => act('set', row, box.checked)}});
        return el('label', {class: 'cell'}, el('span', {class: 'label', text: label}), box);
      }
      case 'slider': {
        const p = row.properties;
        const min = Number(p.min ?? 0), max = Number(p.max ?? 1);
        const number = typeof row.value === 'number' ? row.value : min;
        const sliderId = 'slider-' + key.replace(/[^A-Za-z0-9]/g, '_');
        const shown = el('output', {class: 'slider-value', for: sliderId, 'aria-hidden': 'true', text: String(Math.round(number))});
        const fill = () => range.style.setProperty('--fill', `${((Number(range.value) - min) / (max - min || 1)) * 100}%`);
        const range = el('input', {type: 'range', class: 'slider', min: String(min), max: String(max), step: '1',
                                   value: String(number), id: sliderId, 'data-key': key,
                                   'aria-label': label ? null : (row.name || name),
                                   on: {input: () => { shown.textContent = String(Math.round(Number(range.value))); fill(); },
                                        change: () => act('set', row, Number(range.value)),
                                        keydown: (e) => {
                                          if (e.key !== 'PageUp' && e.key !== 'PageDown') return;
                                          e.preventDefault();
                                          const v = Math.min(max, Math.max(min, Number(range.value) + (e.key === 'PageUp' ? 5 : -5)));
                                          range.value = String(v);
                                          range.dispatchEvent(new Event('input'));
                                          range.dispatchEvent(new Event('change'));
                                        }}});
        fill();
        // The number is always in sight: the bundle's own cell hides it, the person still needs it.
        const shownLabel = label || row.name;
        return el('div', {class: 'cell'}, shownLabel ? el('label', {class: 'label', for: sliderId, text: shownLabel}) : null, range, shown);
      }
      case 'text': {
        const problem = fieldProblems.get(key);
        const stored = typeof row.value === 'string' ? row.value : (row.value == null ? '' : String(row.value));
        const noteText = problem ? problem.message : row.note;
        const note = noteText ? noteFor(key, noteText, !!problem) : null;
        const holder = el('div', {class: 'row-note-holder', 'data-key': key + ':note'}, note);
        const fieldId = 'field-' + key.replace(/[^A-Za-z0-9]/g, '_');
        const shownLabel = label || row.name;
        const field = el('input', {type: 'text', class: 'field', placeholder: row.placeholder || '', id: fieldId,
                                   'aria-label': shownLabel ? null : name,
                                   inputmode: row.unit === 'seconds' ? 'numeric' : null,
                                   'data-key': key, value: problem ? problem.typed : stored,
                                   'aria-invalid': problem || row.note ? 'true' : null,
                                   on: {input: () => {
                                          if (!fieldProblems.has(key)) return;
                                          fieldProblems.delete(key);
                                          field.removeAttribute('aria-invalid');
                                          live(key + ':note', holder).replaceChildren();
                                          describedBy(field, null);
                                        },
                                        change: () => {
                                          const typed = field.value;
                                          act('set', row, typed, true).then((error) => {
                                            if (!error) return;
                                            fieldProblems.set(key, {typed, message: String(error.message || error)});
                                            const refusal = noteFor(key, fieldProblems.get(key).message, true);
                                            live(key + ':note', holder).replaceChildren(refusal);
                                            field.setAttribute('aria-invalid', 'true');
                                            describedBy(field, refusal);
                                          });
                                        }}});
        describedBy(field, note);
        return [el('div', {class: 'cell'}, shownLabel ? el('label', {class: 'label', for: fieldId, text: shownLabel}) : null, field,
                   row.unit ? el('span', {class: 'unit', 'aria-hidden': 'true', text: row.unit}) : null), holder];
      }
      case 'list':
        // Its name is what it shows: the label and the current value.
        return el('button', {type: 'button', class: 'cell tappable', 'data-key': key, 'data-step': row.step,
                             on: {click: () => go(row.step)}},
                  el('span', {class: 'label', text: label}), el('span', {class: 'value', text: entryTitle(row)}), chevron());
      case 'link': {
        const icon = row.icon ? el('span', {class: 'icon ' + iconClass(row.icon), 'aria-hidden': 'true'}) : null;
        const opensPage = row.opens === 'page';
        return el('button', {type: 'button', class: 'cell tappable', 'data-key': key, 'data-step': opensPage ? row.step : null,
                             on: {click: () => (opensPage ? go(row.step) : act('tap', row))}},
                  icon, el('span', {class: 'label', text: label}), opensPage ? chevron() : null);
      }
      case 'entry': {
        const chosen = row.index - firstEntry(page) === page.chosen;
        const album = row.album || null;
        const count = album ? `${album.photos} ${album.photos === 1 ? 'photo' : 'photos'}` : null;
        return el('div', {class: 'cell tappable entry' + (album ? ' album' : ''), role: 'option', 'aria-selected': chosen ? 'true' : 'false',
                          tabindex: '-1', 'data-key': key, on: {click: () => act('tap', row)}},
                  album ? el('span', {class: 'thumb', 'aria-hidden': 'true'},
                             album.cover ? thumbnail(label, album.cover) : null) : null,
                  el('span', {class: 'label', text: label}),
                  count ? el('span', {class: 'count', text: count}) : null,
                  el('span', {class: 'check', 'aria-hidden': 'true', text: chosen ? '✓' : ''}));
      }
      case 'titleValue':
        return drawMoment(row, label, key);
      case 'static': {
        if (findView(row.view, 'datePicker')) return drawPicker(row, name, key);
        return drawCustomCell(row);
      }
      default:
        return el('div', {class: 'cell'}, el('span', {class: 'label', text: label}));
    }
  }

  // The bundle's icons by their file names, drawn by the style sheet (visible light and dark).
  function iconClass(url) {
    const name = url.replace(/^.*\//, '').replace(/\.png$/, '');
    return /^[a-z0-9-]+$/.test(name) ? 'icon-' + name : '';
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

  // Arrow keys move within a chooser; Enter or Space chooses.
  function chooserKeys(list) {
    const options = [...list.querySelectorAll('[role="option"]')];
    if (!options.length) return;
    const start = options.find((o) => o.getAttribute('aria-selected') === 'true') || options[0];
    start.tabIndex = 0;
    list.addEventListener('keydown', (e) => {
      const at = options.indexOf(document.activeElement);
      if (at < 0) return;
      let to = null;
      if (e.key === 'ArrowDown') to = Math.min(options.length - 1, at + 1);
      else if (e.key === 'ArrowUp') to = Math.max(0, at - 1);
      else if (e.key === 'Home') to = 0;
      else if (e.key === 'End') to = options.length - 1;
      else if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); options[at].click(); return; }
      else return;
      e.preventDefault();
      options[at].tabIndex = -1;
      options[to].tabIndex = 0;
      options[to].focus();
    });
  }

  // Rows grouped into sections: each group row starts one, with its header and its footer.
  function buildSections(page) {
    pendingPicks.clear();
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
    // Moments in time order ("HH:MM" sorts as text); each row keeps its index, so a delete names it.
    for (const {rows} of sections) {
      if (rows.length > 1 && rows.every((r) => r.kind === 'titleValue')) rows.sort((a, b) => String(a.label).localeCompare(String(b.label)));
    }
    return sections.map(({group, rows}) => {
      const header = group && group.label;
      const footer = group && group.properties && group.properties.footerText;
      const entries = rows.length && rows.every((r) => r.kind === 'entry');
      const headerId = header ? 'header-' + group.index : null;
      const list = el('div', {class: 'cells', role: entries ? 'listbox' : 'group',
                              'aria-labelledby': headerId, 'aria-label': !headerId && entries ? page.title : null},
                      rows.map((row) => {
                        const key = keyOf(row);
                        return el('div', {class: 'row', role: entries ? 'none' : null, 'data-row': key},
                                  drawRow(row, row.label || header || row.placeholder || page.title || '', page, key));
                      }));
      if (entries) chooserKeys(list);
      return el('section', {class: 'group' + (rows.length ? '' : ' empty')},
                header ? el('h2', {class: 'header', id: headerId, text: header}) : null,
                rows.length ? list : null,
                footer ? el('p', {class: 'footer', text: footer}) : null);
    });
  }

  // Redraws one row (a confirmation asked or withdrawn), the focus on the part named.
  function redrawRow(key, part) {
    const holder = pageNode.querySelector(`[data-row="${CSS.escape(key)}"]`);
    const row = current.rows.find((r) => keyOf(r) === key);
    if (!holder || !row) return;
    holder.replaceChildren(...[].concat(drawRow(row, row.label || '', current, key)));
    const target = holder.querySelector(`[data-key="${CSS.escape(key + part)}"]`);
    if (target) target.focus();
  }

  function drawBar(page) {
    titleNode.textContent = page.title || '';
    document.title = page.title ? page.title + ' – Settings' : 'Settings';
    backButton.hidden = page.path.length === 0;
    // The parent's title, as the host's page stack for this tab has it; "Back" when it has no room.
    backTitle.textContent = page.backTitle || 'Back';
    backButton.classList.remove('short');
    if (!backButton.hidden && backTitle.scrollWidth > backTitle.clientWidth + 1) {
      backTitle.textContent = 'Back';
      backButton.classList.add('short');
    }
    if (page.button) {
      barButton.hidden = false;
      barButton.textContent = page.button;
      barButton.className = 'nav-button done';
      barButton.onclick = async () => {
        for (const flush of [...pendingPicks]) await flush();
        const error = await act('save', null, undefined, true);
        // A refused time says why under its field already.
        if (error && !pageNode.querySelector('.row-note.refused')) showProblem(error);
      };
    } else if (page.editable) {
      barButton.hidden = false;
      barButton.textContent = page.editing ? 'Done' : 'Edit';
      barButton.className = page.editing ? 'nav-button done' : 'nav-button';
      barButton.onclick = async () => {
        confirming = null;
        const error = await act('edit', null, !page.editing, true);
        if (error) showProblem(error);
      };
    } else {
      barButton.hidden = true;
      barButton.onclick = null;
    }
  }

  // Draws a page the host sent, unless it is what is drawn already. A field being typed in is never
  // replaced: the page is drawn around it. The focus stays on the control that changed, goes to
  // the first row of a page opened, and back to the row that opened a page left.
  function draw(page, again = false) {
    const previous = current;
    const samePage = previous && samePath(previous.path, page.path);
    if (samePage && previous.revision === page.revision && !again) return;
    current = page;
    if (!samePage) confirming = null;
    if (!samePath(page.path, pathFromHash())) history.replaceState(history.state, '', hashFor(page.path));
    drawBar(page);

    const active = document.activeElement;
    const activeKey = active && pageNode.contains(active) ? active.getAttribute('data-key') : null;
    // A field typed in, a slider or a wheel being moved: a reply to an earlier step must not put it back.
    const typing = active && active.matches && pageNode.contains(active) &&
                   active.matches('input[type="text"], input[type="range"], [role="spinbutton"]');
    const sections = buildSections(page);
    if (samePage && typing && activeKey) {
      // Keep the field being typed in: every part of the page around it is replaced.
      const fresh = el('div', {}, sections);
      if (patchAround(pageNode, fresh, active)) return;
    }
    const rowsBefore = [...pageNode.querySelectorAll('[data-row]')];
    const activeRow = activeKey ? rowsBefore.findIndex((r) => r.contains(active)) : -1;
    pageNode.replaceChildren(...sections);
    if (samePage) {
      const again = activeKey && pageNode.querySelector(`[data-key="${CSS.escape(activeKey)}"]`);
      if (again) { again.focus(); return; }
      // The control went with its row (a deleted moment): the row now in its place, or the one before.
      if (activeRow >= 0) {
        const rows = [...pageNode.querySelectorAll('[data-row]')];
        for (const row of [rows[activeRow], rows[activeRow - 1]]) {
          const control = row && row.querySelector('button, input, [tabindex="0"]');
          if (control) { control.focus(); return; }
        }
        focusFirstRow();
      }
      return;
    }
    if (previous && previous.path.length > page.path.length && samePath(previous.path.slice(0, page.path.length), page.path)) {
      // Back: to the row that opened the page left.
      const step = previous.path[page.path.length];
      const opener = [...pageNode.querySelectorAll('[data-step]')].find((n) => n.dataset.step === step);
      if (opener) { opener.focus(); return; }
    }
    if (previous) focusFirstRow();
  }

  // Replaces every part of `old` that does not hold `keep` with its counterpart in `fresh`, where
  // both have the same shape down to `keep`; false (nothing changed) where they differ.
  function patchAround(old, fresh, keep) {
    const before = [...old.children], after = [...fresh.children];
    if (before.length !== after.length) return false;
    const at = before.findIndex((n) => n.contains(keep));
    if (at < 0 || before[at].tagName !== after[at].tagName) return false;
    if (before[at] !== keep && !patchAround(before[at], after[at], keep)) return false;
    before.forEach((node, i) => { if (i !== at) node.replaceWith(after[i]); });
    return true;
  }

  function focusFirstRow() {
    const first = pageNode.querySelector('[role="option"][tabindex="0"], button, input, [tabindex="0"]');
    if (first) first.focus();
    else pageNode.focus();
  }

  backButton.addEventListener('click', back);
  // The back title's room changes with the window's width.
  let resizing = null;
  window.addEventListener('resize', () => {
    clearTimeout(resizing);
    resizing = setTimeout(() => { if (current) drawBar(current); }, 100);
  });
  settingsTransport.start({draw, drawn: () => current});
})();
