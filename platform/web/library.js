// The script side of the browser build (an emscripten JavaScript library, linked into every
// program built on the game's library; outside a page all of it stays idle):
//   - before main runs: the working folder /zelvrand, an IDBFS folder, filled from the
//     browser's IndexedDB (so that the window's create handler finds the best level there),
//     the title face fetched into /fonts, and SDL told to take the keys from the canvas;
//   - the page's hooks: hiding or leaving the page saves the best level and stores the
//     working folder in IndexedDB; a click anywhere gives the canvas the keyboard;
//   - the message boxes, elements over the canvas (platform/web/Dialog.cpp);
//   - the canvas the frames are put into (platform/web/Video.cpp).

mergeInto(LibraryManager.library, {
  // A save must never pause the program: it runs from the page's hide handlers, which cannot
  // wait, and the folder is stored in IndexedDB after it (ZelvrandPage.store). With Asyncify,
  // emscripten's own fsync would store the whole folder there and pause until it is done.
  fd_sync__deps: ['$SYSCALLS'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (stream.stream_ops && stream.stream_ops.fsync) {
      return -stream.stream_ops.fsync(stream);
    }
    return 0;
  },

  $ZelvrandPage__deps: ['$FS', '$IDBFS', '$ENV', 'ZelvrandSaveSession',
                        'ZelvrandStoreFailed', 'ZelvrandWake', 'free'],
  $ZelvrandPage__postset: 'addOnPreRun(function() { ZelvrandPage.prepare(); });',
  $ZelvrandPage: {
    folder: '/zelvrand',
    titleFace: 'ZelvrandSans.ttf',
    watching: false,

    prepare: function() {
      if (!ENVIRONMENT_IS_WEB) return;
      // Keys go to SDL only from the canvas (which takes the keyboard on load and on click),
      // not from the whole window: a box over the canvas keeps its keys to itself.
      ENV['SDL_EMSCRIPTEN_KEYBOARD_ELEMENT'] = '#canvas';
      FS.mkdir(ZelvrandPage.folder);
      FS.mount(IDBFS, {}, ZelvrandPage.folder);
      FS.chdir(ZelvrandPage.folder);
      addRunDependency('zelvrand-folder');
      // A load that fails lets the game start all the same (with the open error box of a
      // missing Lank.dat), and the page says that nothing will be kept; every save tries the
      // store again.
      ZelvrandPage.load(function(error) {
        if (error) {
          console.warn('Zelvrand: the browser storage cannot be read: ' + error);
          ZelvrandPage.unreadable = true;
          if (Module['zelvrandStorageMissing']) Module['zelvrandStorageMissing'](error);
        } else {
          ZelvrandPage.seed();
        }
        removeRunDependency('zelvrand-folder');
      });
      addRunDependency('zelvrand-fonts');
      FS.mkdir('/fonts');
      fetch('fonts/' + ZelvrandPage.titleFace).then(function(response) {
        if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      }).then(function(bytes) {
        FS.writeFile('/fonts/' + ZelvrandPage.titleFace, new Uint8Array(bytes));
      }).catch(function(error) {
        console.error('Zelvrand: the title face cannot be fetched: ' + error);
      }).finally(function() {
        removeRunDependency('zelvrand-fonts');
      });
      var canvas = Module['canvas'];
      if (canvas) {
        // The canvas takes the keyboard once the page is there (the program may start before
        // or after the page has finished loading).
        canvas.focus();
        window.addEventListener('load', function() { canvas.focus(); });
        // The canvas keeps the keyboard: a click anywhere on the page gives it back instead of
        // taking it away; while a box is open, the box keeps it (links still work).
        document.addEventListener('mousedown', function(event) {
          if (event.target.closest && event.target.closest('a')) return;
          event.preventDefault();
          ZelvrandPage.focusTop();
        }, true);
      }
    },

    // The database and its object store, as IDBFS keeps them (a path to { timestamp, mode,
    // contents }). IDBFS reports some failures of IndexedDB as success or not at all, so the
    // folder is loaded and stored here, with the failures caught.
    withStore: function(done, use) {
      var finished = false;
      var finish = function(error) {
        if (finished) return;
        finished = true;
        done(error);
      };
      IDBFS.getDB(ZelvrandPage.folder, function(error, db) {
        if (error || !db) return finish(error || new Error('IndexedDB cannot be opened'));
        var transaction;
        try {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        } catch (e) {
          return finish(e);
        }
        transaction.oncomplete = function() { finish(null); };
        transaction.onabort = function() {
          finish(transaction.error || new Error('the IndexedDB transaction was aborted'));
        };
        try {
          use(transaction.objectStore(IDBFS.DB_STORE_NAME), transaction);
        } catch (e) {
          finish(e);
          try { transaction.abort(); } catch (ignored) {}
        }
      });
    },

    // The folder's paths in the database, as far as this page knows them.
    stored: {},

    // A first visit finds the best level a packaged game ships, 0, so that it opens on the
    // title; it is stored with the next save.
    seed: function() {
      var file = ZelvrandPage.folder + '/Lank.dat';
      if (FS.analyzePath(file).exists) return;
      try {
        FS.writeFile(file, '0\r\n');
      } catch (e) {
        console.warn('Zelvrand: the best level cannot be prepared: ' + e);
      }
    },

    load: function(done) {
      var entries = {};
      var prefix = ZelvrandPage.folder + '/';
      ZelvrandPage.withStore(function(error) {
        if (!error) {
          try {
            Object.keys(entries).sort().forEach(function(path) {
              IDBFS.storeLocalEntry(path, entries[path], function(e) { if (e) throw e; });
              ZelvrandPage.stored[path] = true;
            });
          } catch (e) {
            error = e;
          }
        }
        done(error);
      }, function(store) {
        var request = store.openCursor();
        request.onsuccess = function() {
          var cursor = request.result;
          if (cursor) {
            if (typeof cursor.key == 'string' && cursor.key.indexOf(prefix) == 0) {
              if (ZelvrandPage.misplaced(cursor.key, cursor.value, entries)) {
                // Dropped from the store too, so that no later load or store trips on it: what
                // it held reads as on a first visit.
                console.warn('Zelvrand: a broken record of the browser storage is dropped: ' +
                             cursor.key);
                cursor.delete();
              } else {
                entries[cursor.key] = cursor.value;
                if (cursor.key == ZelvrandPage.bestLevelPath()) {
                  ZelvrandPage.lastStoredBest = cursor.value.contents;
                }
              }
            }
            cursor.continue();
            return;
          }
          // Chromium loses the first write of a page's connection when it is made while the
          // page unloads (a reload right after the first game): one write now, the folder's
          // own entry, lets the store of a leaving page land. Where nothing can be written,
          // the stores report it.
          try {
            store.put({ 'timestamp': new Date(), 'mode': FS.stat(ZelvrandPage.folder).mode },
                      ZelvrandPage.folder);
          } catch (e) {
            console.warn('Zelvrand: the browser storage takes nothing: ' + e);
          }
        };
      });
    },

    bestLevelPath: function() {
      return ZelvrandPage.folder + '/Lank.dat';
    },

    // Whether a stored record cannot be a part of the working folder: one that is not what the
    // folder's entries are made of, one below a path that is no stored folder (the cursor
    // gives paths in order, so a folder comes before what it holds), and a best level that is
    // not a file. Loading one would fail every load, and every save after it.
    misplaced: function(path, value, entries) {
      if (!value || typeof value != 'object' || typeof value.mode != 'number') return true;
      if (FS.isFile(value.mode) && !ArrayBuffer.isView(value.contents)) return true;
      var parent = path.substring(0, path.lastIndexOf('/'));
      if (parent != ZelvrandPage.folder &&
          (!(parent in entries) || !FS.isDir(entries[parent].mode))) return true;
      return path == ZelvrandPage.bestLevelPath() && !FS.isFile(value.mode);
    },

    // The bytes of Lank.dat as this page last read or stored them; null when it knows none.
    lastStoredBest: null,

    sameBytes: function(a, b) {
      if (!a || !b || a.length != b.length) return false;
      for (var i = 0; i < a.length; ++i) if (a[i] != b[i]) return false;
      return true;
    },

    // Another tab (or another window of the browser) stored Lank.dat since this page last read
    // or stored it, and this store replaced it: the level it held goes back into the working
    // folder's file, where the game's save reads it as it reads a file another copy of the
    // game wrote, keeps the higher of the two and raises this page's best; then that is stored.
    // A few rounds at most, should tabs keep storing at the same moment.
    keepHigher: function(before, round) {
      if (round >= 3) return;
      try {
        FS.writeFile(ZelvrandPage.bestLevelPath(), before);
      } catch (e) {
        return console.warn('Zelvrand: the best level of another tab cannot be read: ' + e);
      }
      if (_ZelvrandSaveSession()) ZelvrandPage.store(round + 1);
    },

    // Whether the storage could not even be read as the page opened: the visitor has been told
    // then (the open error box, the page's notice), and a failed store says nothing new.
    unreadable: false,

    // Stores every file of the working folder in IndexedDB and drops the ones gone from it,
    // in one transaction whose requests are all made now and then committed: the page may be
    // on its way out. A failure is reported by the file it concerns (in the create error box).
    // The stored Lank.dat is read first in the same transaction, so that a higher best level
    // another tab stored meanwhile is kept (keepHigher) once the page lives on after it.
    store: function(round) {
      round = round || 0;
      var files = [];
      var report = function(error) {
        if (!error) return;
        console.warn('Zelvrand: the browser storage cannot be written: ' + error);
        if (ZelvrandPage.unreadable) return;
        var name = allocateUTF8(files.length ? files[0] : '.');
        _ZelvrandStoreFailed(name);
        _free(name);
      };
      var mount = FS.lookupPath(ZelvrandPage.folder).node.mount;
      IDBFS.getLocalSet(mount, function(error, local) {
        if (error) return report(error);
        var paths = Object.keys(local.entries).sort();
        paths.forEach(function(path) {
          files.push(path.substring(ZelvrandPage.folder.length + 1));
        });
        var best = ZelvrandPage.bestLevelPath();
        var before = null, put = null;
        ZelvrandPage.withStore(function(error) {
          if (!error) {
            ZelvrandPage.stored = {};
            paths.forEach(function(path) { ZelvrandPage.stored[path] = true; });
            var known = ZelvrandPage.lastStoredBest;
            if (put) ZelvrandPage.lastStoredBest = put;
            var other = before && before.result;
            if (put && other && FS.isFile(other.mode) && ArrayBuffer.isView(other.contents) &&
                !ZelvrandPage.sameBytes(other.contents, put) &&
                !ZelvrandPage.sameBytes(other.contents, known)) {
              ZelvrandPage.keepHigher(other.contents, round);
            }
          }
          report(error);
        }, function(store, transaction) {
          before = store.get(best);
          paths.forEach(function(path) {
            IDBFS.loadLocalEntry(path, function(e, entry) {
              if (e) throw e;
              if (path == best) put = entry.contents;
              store.put(entry, path);
            });
          });
          Object.keys(ZelvrandPage.stored).forEach(function(path) {
            if (!(path in local.entries)) store.delete(path);
          });
          if (transaction.commit) transaction.commit();
        });
      });
    },

    save: function() {
      if (_ZelvrandSaveSession()) ZelvrandPage.store();
    },

    watch: function() {
      if (!ENVIRONMENT_IS_WEB || ZelvrandPage.watching) return;
      ZelvrandPage.watching = true;
      document.addEventListener('visibilitychange', function() {
        if (document.visibilityState == 'hidden') ZelvrandPage.save();
      });
      window.addEventListener('pagehide', function() { ZelvrandPage.save(); });
    },

    // --- message boxes ---------------------------------------------------------------------
    // Open boxes, the innermost last: only it takes keys and clicks. A box is closed by a
    // fresh press of Enter, keypad Enter, Space or Escape (a key already down when it opened,
    // or the key's auto-repeat, does nothing) or a click on OK.
    boxes: [],
    entries: {},
    nextBox: 1,
    held: {},
    closers: { 'Enter': 1, 'NumpadEnter': 1, 'Space': 1, 'Escape': 1 },
    listening: false,

    listen: function() {
      if (ZelvrandPage.listening) return;
      ZelvrandPage.listening = true;
      var boxes = ZelvrandPage.boxes;
      window.addEventListener('keydown', function(event) {
        var top = boxes[boxes.length - 1];
        if (top) {
          // While a box is open the game's window hears no keys, as it is disabled.
          event.stopPropagation();
          if (ZelvrandPage.closers[event.code]) {
            event.preventDefault();
            if (!event.repeat && !top.stale[event.code]) ZelvrandPage.dismiss(top);
          } else if (event.code == 'Tab') {
            event.preventDefault();
          }
        }
        ZelvrandPage.held[event.code] = true;
      }, true);
      window.addEventListener('keyup', function(event) {
        delete ZelvrandPage.held[event.code];
        boxes.forEach(function(box) { delete box.stale[event.code]; });
      }, true);
      window.addEventListener('blur', function() {
        ZelvrandPage.held = {};
        boxes.forEach(function(box) { box.stale = {}; });
      });
      // A tap closes the box as a fresh key does: a touch that began while the box was open,
      // anywhere on the page; a finger already down when it opened does nothing.
      window.addEventListener('pointerdown', function(event) {
        var top = boxes[boxes.length - 1];
        if (!top || event.pointerType == 'mouse') return;
        event.preventDefault();
        top.taps[event.pointerId] = true;
      }, true);
      window.addEventListener('pointerup', function(event) {
        var top = boxes[boxes.length - 1];
        if (!top || event.pointerType == 'mouse') return;
        event.preventDefault();
        if (top.taps[event.pointerId]) ZelvrandPage.dismiss(top);
      }, true);
      window.addEventListener('pointercancel', function(event) {
        boxes.forEach(function(box) { delete box.taps[event.pointerId]; });
      }, true);
    },

    // The keyboard goes to the innermost open box, else to the canvas.
    focusTop: function() {
      var boxes = ZelvrandPage.boxes;
      var target = boxes.length ? boxes[boxes.length - 1].element : Module['canvas'];
      if (target && document.activeElement !== target) target.focus({ preventScroll: true });
    },

    layer: function() {
      var layer = document.getElementById('boxes');
      if (!layer) {
        layer = document.createElement('div');
        layer.id = 'boxes';
        document.body.appendChild(layer);
      }
      return layer;
    },

    createBox: function(caption, text, stop) {
      ZelvrandPage.listen();
      var id = ZelvrandPage.nextBox++;
      var element = document.createElement('div');
      element.className = 'box';
      element.hidden = true;
      // Announced as a message that wants an answer; it holds the keyboard while it is open.
      element.setAttribute('role', 'alertdialog');
      element.setAttribute('aria-modal', 'true');
      element.setAttribute('aria-labelledby', 'box-caption-' + id);
      element.setAttribute('aria-describedby', 'box-text-' + id);
      element.tabIndex = -1;
      var title = document.createElement('div');
      title.className = 'box-caption';
      title.id = 'box-caption-' + id;
      title.textContent = caption;
      var body = document.createElement('div');
      body.className = 'box-body';
      if (stop) {
        var icon = document.createElement('div');
        icon.className = 'box-stop';
        icon.setAttribute('aria-hidden', 'true');
        icon.textContent = '\u00d7';
        body.appendChild(icon);
      }
      var message = document.createElement('div');
      message.className = 'box-text';
      message.id = 'box-text-' + id;
      message.textContent = text;
      // Read out (and drawn) as Japanese where it is.
      if (/[\u3040-\u30ff\u3400-\u9fff\uff00-\uffef]/.test(text)) message.lang = 'ja';
      body.appendChild(message);
      var buttons = document.createElement('div');
      buttons.className = 'box-buttons';
      var ok = document.createElement('button');
      ok.type = 'button';
      ok.textContent = 'OK';
      ok.tabIndex = -1;
      buttons.appendChild(ok);
      element.appendChild(title);
      element.appendChild(body);
      element.appendChild(buttons);
      var box = { id: id, element: element, closed: false, open: false, stale: {}, taps: {} };
      ok.addEventListener('click', function() {
        var boxes = ZelvrandPage.boxes;
        if (boxes[boxes.length - 1] === box) ZelvrandPage.dismiss(box);
      });
      ZelvrandPage.entries[id] = box;
      return id;
    },

    showBox: function(id) {
      var box = ZelvrandPage.entries[id];
      if (!box || box.open) return;
      box.open = true;
      box.stale = Object.assign({}, ZelvrandPage.held);
      ZelvrandPage.boxes.forEach(function(other) { other.element.classList.add('behind'); });
      ZelvrandPage.boxes.push(box);
      ZelvrandPage.layer().appendChild(box.element);
      box.element.hidden = false;
      ZelvrandPage.focusTop();
    },

    dismiss: function(box) {
      if (box.closed) return;
      box.closed = true;
      ZelvrandPage.hideBox(box);
      // The box's loop may be waiting for an event.
      _ZelvrandWake();
    },

    hideBox: function(box) {
      box.element.hidden = true;
      var boxes = ZelvrandPage.boxes;
      var at = boxes.indexOf(box);
      if (at >= 0) boxes.splice(at, 1);
      if (boxes.length) boxes[boxes.length - 1].element.classList.remove('behind');
      // The keyboard goes back where it was before the box: the next box, else the canvas.
      if (box.element.contains(document.activeElement) || document.activeElement === document.body)
        ZelvrandPage.focusTop();
    },

    removeBox: function(id) {
      var box = ZelvrandPage.entries[id];
      if (!box) return;
      delete ZelvrandPage.entries[id];
      ZelvrandPage.hideBox(box);
      box.element.remove();
    },
  },

  // --- the canvas ----------------------------------------------------------------------------
  // The program keeps the frame in its memory in the canvas's byte order; a present puts the
  // part that changed, straight from a view of that memory. A canvas whose pixels the browser
  // dropped (its context lost and restored, or its size set again) gets the whole frame next.
  $ZelvrandCanvas: {
    context: null,
    image: null,
    whole: true,

    open: function(width, height) {
      var canvas = Module['canvas'];
      if (!canvas) return 0;
      if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
      }
      var context = canvas.getContext('2d', { alpha: false });
      if (!context) return 0;
      ZelvrandCanvas.context = context;
      ZelvrandCanvas.whole = true;
      canvas.addEventListener('contextrestored', function() { ZelvrandCanvas.whole = true; });
      return 1;
    },

    put: function(rgba, width, height, x, y, w, h) {
      var context = ZelvrandCanvas.context;
      if (!context || context.isContextLost && context.isContextLost()) {
        ZelvrandCanvas.whole = true;
        return 0;
      }
      var canvas = context.canvas;
      if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
        ZelvrandCanvas.whole = true;
      }
      // The view goes stale when the program's memory grows (its buffer is replaced).
      var image = ZelvrandCanvas.image;
      if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset != rgba ||
          image.width != width || image.height != height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                              width, height);
        ZelvrandCanvas.image = image;
      }
      if (ZelvrandCanvas.whole) {
        context.putImageData(image, 0, 0);
        ZelvrandCanvas.whole = false;
      } else if (w > 0 && h > 0) {
        context.putImageData(image, 0, 0, x, y, w, h);
      }
      return 1;
    },
  },

  zelvrand_canvas_open__deps: ['$ZelvrandCanvas'],
  zelvrand_canvas_open: function(width, height) {
    return ZelvrandCanvas.open(width, height);
  },
  zelvrand_canvas_put__deps: ['$ZelvrandCanvas'],
  zelvrand_canvas_put: function(rgba, width, height, x, y, w, h) {
    return ZelvrandCanvas.put(rgba, width, height, x, y, w, h);
  },

  zelvrand_page_watch__deps: ['$ZelvrandPage'],
  zelvrand_page_watch: function() {
    ZelvrandPage.watch();
  },

  zelvrand_box_create__deps: ['$ZelvrandPage'],
  zelvrand_box_create: function(caption, text, stop) {
    if (!ENVIRONMENT_IS_WEB) return 0;
    return ZelvrandPage.createBox(UTF8ToString(caption), UTF8ToString(text), stop != 0);
  },
  zelvrand_box_show__deps: ['$ZelvrandPage'],
  zelvrand_box_show: function(id) {
    ZelvrandPage.showBox(id);
  },
  zelvrand_box_closed__deps: ['$ZelvrandPage'],
  zelvrand_box_closed: function(id) {
    var box = ZelvrandPage.entries[id];
    return !box || box.closed ? 1 : 0;
  },
  zelvrand_box_close__deps: ['$ZelvrandPage'],
  zelvrand_box_close: function(id) {
    var box = ZelvrandPage.entries[id];
    if (box) ZelvrandPage.dismiss(box);
  },
  zelvrand_box_remove__deps: ['$ZelvrandPage'],
  zelvrand_box_remove: function(id) {
    ZelvrandPage.removeBox(id);
  },
});
