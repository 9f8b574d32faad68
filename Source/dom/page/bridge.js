// The page side of the document layer. It applies the batches that C++ sends
// (window.fretquill.applyBatch) and reports user input back as facts with element numbers
// (window.webkit.messageHandlers.fretquill.postMessage). It keeps no application state, runs
// no binding expressions and changes no structure on its own: C++ owns the documents. Setting
// a selection, a checkbox or a value from a batch fires no DOM event, so nothing is echoed.
'use strict';

(() => {
    const APP_URL = 'fretquill://app/';
    const LINE_PX = 40; // a wheel "line" in pixels, to report deltas in lines

    const nodes = new Map(); // element number -> DOM node
    const hosts = new Map(); // document number -> host element holding the document
    const fontSheet = new CSSStyleSheet();
    const fallbackFamilies = [];

    // Rules every document shares; :where keeps them overridable by the documents' own sheets.
    const baseSheet = new CSSStyleSheet();
    baseSheet.replaceSync(`
        [data-fq-hidden] { display: none !important; }
        [data-fq-invisible] { visibility: hidden !important; }
        :where(body) { margin: 0; height: 100%; box-sizing: border-box; }
        :where(body):focus { outline: none; }
        ::-webkit-scrollbar { width: 10px; height: 10px; background: transparent; }
        ::-webkit-scrollbar-thumb { background: rgba(255, 255, 255, 0.18); border-radius: 5px; }
    `);
    document.adoptedStyleSheets = [fontSheet];

    function post(message) {
        const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.fretquill;
        if (handler) handler.postMessage(JSON.stringify(message));
    }

    function cssString(text) {
        return '"' + String(text).replace(/["\\\n]/g, (c) => '\\' + c.charCodeAt(0).toString(16) + ' ') + '"';
    }

    function isAppUrl(value) {
        return typeof value === 'string' && value.startsWith(APP_URL);
    }

    function setAttribute(element, name, value) {
        if (/^on/i.test(name)) return; // never an inline handler
        if (value === null) {
            element.removeAttribute(name);
        } else if (name === 'style') {
            element.style.cssText = value; // through CSSOM, which the page's policy allows
        } else if ((name === 'src' || name === 'href') && !isAppUrl(value)) {
            element.removeAttribute(name);
        } else {
            element.setAttribute(name, value);
        }
    }

    function applyState(element, state) {
        if ('selection' in state) element.selectedIndex = state.selection;
        if ('checked' in state) element.checked = state.checked;
        if ('value' in state) element.value = state.value;
    }

    function remember(node, number) {
        node.fqNumber = number;
        nodes.set(number, node);
    }

    function forget(node) {
        if (node.fqNumber !== undefined) nodes.delete(node.fqNumber);
        for (const child of node.childNodes) forget(child);
    }

    // Inline SVG (the progress charts) only draws when its elements are made in the SVG
    // namespace, as the HTML parser would make them: <svg> and everything inside it.
    const SVG_NS = 'http://www.w3.org/2000/svg';
    function inSvg(parent) {
        return parent !== undefined && parent.namespaceURI === SVG_NS && parent.localName !== 'foreignObject';
    }

    function build(tree, parent) {
        if ('text' in tree) {
            const text = document.createTextNode(tree.text);
            remember(text, tree.n);
            return text;
        }
        const element = tree.tag === 'svg' || inSvg(parent)
            ? document.createElementNS(SVG_NS, tree.tag)
            : document.createElement(tree.tag);
        for (const [name, value] of Object.entries(tree.attrs)) setAttribute(element, name, value);
        for (const kid of tree.kids) element.appendChild(build(kid, element));
        applyState(element, tree);
        remember(element, tree.n);
        return element;
    }

    function createDocument(op) {
        const host = document.createElement('div');
        host.className = 'fq-document';
        host.hidden = true;
        host.dataset.src = op.src;
        const shadow = host.attachShadow({ mode: 'open' });
        const ownSheet = new CSSStyleSheet();
        ownSheet.replaceSync(op.styles.join('\n'));
        shadow.adoptedStyleSheets = [baseSheet, ownSheet];
        for (const url of op.sheets) {
            if (!isAppUrl(url)) continue;
            const link = document.createElement('link');
            link.rel = 'stylesheet';
            link.href = url;
            shadow.appendChild(link);
        }
        host.fqRoot = build(op.root);
        shadow.appendChild(host.fqRoot);
        listenTo(shadow);
        document.body.appendChild(host);
        hosts.set(op.doc, host);
    }

    function closeDocument(number) {
        const host = hosts.get(number);
        if (!host) return;
        forget(host.shadowRoot);
        host.remove();
        hosts.delete(number);
    }

    function addFont(op) {
        const weight = op.weight > 0 ? String(op.weight) : 'normal';
        if (!isAppUrl(op.url)) return;
        fontSheet.insertRule(`@font-face { font-family: ${cssString(op.family)}; src: url(${cssString(op.url)});` +
            ` font-weight: ${weight}; font-style: ${op.style === 'italic' ? 'italic' : 'normal'}; }`,
            fontSheet.cssRules.length);
        if (op.fallback && !fallbackFamilies.includes(op.family)) {
            fallbackFamilies.push(op.family);
            document.documentElement.style.fontFamily = fallbackFamilies.map(cssString).join(', ');
        }
    }

    function reset() {
        for (const number of [...hosts.keys()]) closeDocument(number);
        nodes.clear();
        fontSheet.replaceSync('');
        fallbackFamilies.length = 0;
        document.documentElement.style.fontFamily = '';
    }

    function showDocuments(op) {
        for (const [number, host] of hosts) {
            const position = op.shown.indexOf(number);
            host.hidden = position < 0;
            host.style.zIndex = position < 0 ? '' : String(position + 1);
            host.inert = op.inert.includes(number);
        }
    }

    function applyOp(op) {
        switch (op.op) {
            case 'reset': return reset();
            case 'font': return addFont(op);
            case 'create': return createDocument(op);
            case 'close': return closeDocument(op.doc);
            case 'documents': return showDocuments(op);
        }
        const node = nodes.get(op.n);
        if (!node) throw new Error('unknown element ' + op.n);
        switch (op.op) {
            case 'children':
                for (const child of node.childNodes) forget(child);
                node.replaceChildren(...op.kids.map((kid) => build(kid, node)));
                break;
            case 'class': setAttribute(node, 'class', op.value === '' ? null : op.value); break;
            case 'attr': setAttribute(node, op.name, op.value); break;
            case 'style': node.style.cssText = op.value; break;
            case 'text': node.data = op.value; break;
            case 'state': applyState(node, op); break;
            case 'scroll':
                node.scrollLeft = op.left;
                node.scrollTop = op.top;
                // The engine clamps to the scrollable range. A clamp that moves nothing fires no
                // scroll event, and C++ would keep an offset past the end: report the real one.
                if (node.scrollLeft !== op.left || node.scrollTop !== op.top) {
                    scrolled.add(node);
                    requestFrame();
                }
                break;
            case 'focus': node.focus({ preventScroll: true }); break;
            default: throw new Error('unknown op ' + op.op);
        }
    }

    function applyBatch(batch) {
        if (typeof batch === 'string') batch = JSON.parse(batch);
        for (const op of batch.ops) {
            try {
                applyOp(op);
            } catch (error) {
                console.warn('fretquill: skipped', op.op, error.message);
            }
        }
        keepFocus();
        const shown = [...hosts.values()]
            .filter((host) => !host.hidden)
            .sort((a, b) => Number(a.style.zIndex) - Number(b.style.zIndex))
            .map((host) => host.dataset.src);
        post({ type: 'applied', seq: batch.seq, shown });
    }

    // The number of the innermost element of an event's path that C++ knows.
    function numberOf(event) {
        for (const node of event.composedPath()) {
            if (node.fqNumber !== undefined && node.nodeType === Node.ELEMENT_NODE) return node.fqNumber;
        }
        return undefined;
    }

    function modifiers(event) {
        return { shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey, meta: event.metaKey };
    }

    // Wheel and scroll events come in bursts; each element reports at most once per frame.
    const wheelDeltas = new Map();
    const scrolled = new Set();
    let frameRequested = false;
    function flushFrame() {
        frameRequested = false;
        for (const [number, wheel] of wheelDeltas) post({ type: 'wheel', n: number, ...wheel });
        wheelDeltas.clear();
        for (const element of scrolled) {
            if (nodes.get(element.fqNumber) === element)
                post({ type: 'scroll', n: element.fqNumber, left: element.scrollLeft, top: element.scrollTop });
        }
        scrolled.clear();
    }
    function requestFrame() {
        if (!frameRequested) {
            frameRequested = true;
            requestAnimationFrame(flushFrame);
        }
    }

    function inLines(delta, mode) {
        if (mode === WheelEvent.DOM_DELTA_LINE) return delta;
        if (mode === WheelEvent.DOM_DELTA_PAGE) return delta * 10;
        return delta / LINE_PX;
    }

    // Listeners per document root: change and scroll do not cross the shadow boundary, nor does
    // focusin when the focus moves between two elements of one document.
    function listenTo(root) {
        root.addEventListener('focusin', (event) => {
            const number = numberOf(event);
            if (number !== undefined) post({ type: 'focus', n: number });
        }, true);
        root.addEventListener('click', (event) => {
            const number = numberOf(event);
            // Links never navigate; C++ decides what a click on one does.
            if (event.composedPath().some((node) => node.localName === 'a')) event.preventDefault();
            if (number !== undefined) post({ type: 'click', n: number, button: event.button, ...modifiers(event) });
        }, true);
        root.addEventListener('change', (event) => {
            const element = event.composedPath()[0];
            const number = element.fqNumber;
            if (number === undefined) return;
            if (element.localName === 'select') {
                post({ type: 'change', n: number, index: element.selectedIndex });
            } else if (element.type === 'checkbox' || element.type === 'radio') {
                post({ type: 'change', n: number, checked: element.checked });
            } else {
                post({ type: 'change', n: number, value: String(element.value) });
            }
        }, true);
        root.addEventListener('wheel', (event) => {
            const number = numberOf(event);
            if (number === undefined) return;
            // Where C++ handles the wheel itself, the page must not scroll as well.
            const handled = event.composedPath().some((node) => node.hasAttribute && node.hasAttribute('data-fq-wheel'));
            if (handled) event.preventDefault();
            const wheel = wheelDeltas.get(number) || { dx: 0, dy: 0, ...modifiers(event) };
            wheel.dx += inLines(event.deltaX, event.deltaMode);
            wheel.dy += inLines(event.deltaY, event.deltaMode);
            wheelDeltas.set(number, wheel);
            requestFrame();
        }, { capture: true, passive: false });
        root.addEventListener('scroll', (event) => {
            const element = event.composedPath()[0];
            if (element.fqNumber === undefined) return;
            scrolled.add(element);
            requestFrame();
        }, true);
    }

    // Keyboard focus. The page moves it itself: WebKit's own Tab hands the focus to GTK past the
    // last control, and the window has no other widget to take it, so every key after that went
    // nowhere. Focus stays in the topmost document that takes input and wraps around inside it.
    function inputHost() {
        let top;
        for (const host of hosts.values()) {
            if (!host.hidden && !host.inert && (!top || Number(host.style.zIndex) > Number(top.style.zIndex))) top = host;
        }
        return top;
    }

    function shows(element) {
        return element.isConnected && element.checkVisibility({ visibilityProperty: true, checkVisibilityCSS: true });
    }

    // What Tab stops at, in the order Tab visits them (positive tabindex first, then the rest in
    // document order); a group of radio buttons is one stop, its checked button.
    function tabStops(host) {
        const candidates = [...host.fqRoot.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')]
            .filter((element) => element.tabIndex >= 0 && !element.disabled && element.type !== 'hidden' && shows(element));
        const groups = new Map();
        for (const element of candidates) {
            if (element.type !== 'radio' || !element.name) continue;
            const group = groups.get(element.name);
            if (!group || (!group.checked && element.checked)) groups.set(element.name, element);
        }
        const stops = candidates.filter((element) => element.type !== 'radio' || !element.name || groups.get(element.name) === element);
        return stops.map((element, index) => ({ element, index }))
            .sort((a, b) => (a.element.tabIndex || Infinity) - (b.element.tabIndex || Infinity) || a.index - b.index)
            .map((entry) => entry.element);
    }

    function moveFocus(host, backwards) {
        const stops = tabStops(host);
        if (stops.length === 0) return host.fqRoot.focus();
        const current = host.shadowRoot.activeElement;
        let index = stops.indexOf(current);
        if (index < 0 && current && current !== host.fqRoot) {
            // On an element that is no stop (a radio of the group, say): go on from where it is.
            const after = stops.findIndex((stop) => current.compareDocumentPosition(stop) & Node.DOCUMENT_POSITION_FOLLOWING);
            index = after < 0 ? stops.length : after;
            if (!backwards) index -= 1;
        } else if (index < 0) {
            index = backwards ? 0 : -1;
        }
        stops[(index + (backwards ? -1 : 1) + stops.length) % stops.length].focus();
    }

    // After a batch hid or replaced the focused element, or showed a document over it, the focus
    // goes to the root of the document that takes input, so keys still reach it and the next Tab
    // starts from its top.
    function keepFocus() {
        const host = inputHost();
        if (!host) return;
        const current = host.shadowRoot.activeElement;
        if (current && (current === host.fqRoot || shows(current))) return;
        host.fqRoot.focus({ preventScroll: true });
    }

    // Space and Enter press what the documents mark as a button without being one (the picker's
    // chips, strings and frets), as they press a real button.
    function pressesButton(event, target) {
        return (event.key === 'Enter' || event.key === ' ') && !event.ctrlKey && !event.altKey && !event.metaKey &&
            target && target.getAttribute && target.getAttribute('role') === 'button' &&
            !['button', 'input', 'select', 'textarea', 'a'].includes(target.localName);
    }

    // A shown element's data-keys (codes such as "Space KeyR") names keys that C++ handles for its
    // whole document: they must not also press the focused button or scroll. Text fields and
    // select boxes keep every key.
    function claimed(event, target) {
        if (event.ctrlKey || event.altKey || event.metaKey || !target || !target.localName) return false;
        if (target.localName === 'textarea' || target.localName === 'select' || target.isContentEditable) return false;
        if (target.localName === 'input' && !['checkbox', 'radio', 'button', 'submit', 'reset', 'range'].includes(target.type)) return false;
        const host = inputHost();
        if (!host || target.getRootNode() !== host.shadowRoot) return false;
        return [...host.fqRoot.querySelectorAll('[data-keys]')]
            .some((element) => shows(element) && element.getAttribute('data-keys').split(' ').includes(event.code));
    }

    window.addEventListener('keydown', (event) => {
        const message = { type: 'keydown', key: event.key, code: event.code, repeat: event.repeat, ...modifiers(event) };
        const number = numberOf(event);
        if (number !== undefined) message.n = number;
        post(message);
        const target = event.composedPath()[0];
        // Shift+Tab arrives as GTK's ISO_Left_Tab, whose key WebKit does not call "Tab".
        if ((event.key === 'Tab' || event.code === 'Tab') && !event.ctrlKey && !event.altKey && !event.metaKey) {
            event.preventDefault();
            const host = inputHost();
            if (host) moveFocus(host, event.shiftKey);
        } else if (claimed(event, target)) {
            event.preventDefault();
        } else if (pressesButton(event, target)) {
            event.preventDefault();
            if (!event.repeat && target.fqNumber !== undefined)
                post({ type: 'click', n: target.fqNumber, button: 0, ...modifiers(event) });
        }
    }, true);

    window.fretquill = Object.freeze({ applyBatch });
    post({ type: 'ready' });
})();
