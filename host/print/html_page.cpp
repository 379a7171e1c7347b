#include "host/print/html_page.h"

namespace velmir::host {

// The policy forbids every fetch: what the page shows comes with it.
const std::string_view html_page_head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="referrer" content="no-referrer">
<title>velmir report</title>
<style>
:root { color-scheme: light dark; --line: #8884; --bar: #c0392b; --mark: #f5c518; }
body { font: 14px/1.45 system-ui, sans-serif; margin: 0; display: flex; flex-direction: column; }
body > * { padding: 0 1.5rem; }
#summary { order: -1; display: flex; flex-wrap: wrap; gap: 0 3rem; border-bottom: 1px solid var(--line); }
#summary > header { flex-basis: 100%; }
h1 { font-size: 1.4rem; margin: 1rem 0 .25rem; }
h2 { font-size: 1.05rem; margin: 1rem 0 .5rem; }
.failed { color: var(--bar); font-weight: bold; }
table.bars { border-collapse: collapse; }
table.bars td { padding: .1rem .5rem .1rem 0; vertical-align: middle; }
table.bars td.n { text-align: right; font-variant-numeric: tabular-nums; }
.bar { height: .8rem; min-width: 2px; background: var(--bar); border-radius: 2px; }
td.barcell { width: 14rem; }
ul.tree, ul.tree ul { list-style: none; margin: 0; padding-left: 1.1rem; }
ul.tree { padding-left: 0; }
summary { cursor: pointer; }
.n { color: GrayText; font-variant-numeric: tabular-nums; }
.pick { cursor: pointer; text-decoration: underline dotted; }
#filterbar { position: sticky; top: 0; padding: .6rem 1.5rem; background: Canvas; border-bottom: 1px solid var(--line); }
#filter { width: min(40rem, 70vw); font: inherit; padding: .25rem .4rem; }
.hit, .msg { border-bottom: 1px solid var(--line); padding: .5rem 0; }
.hit p { margin: .1rem 0; }
.where { font-family: ui-monospace, monospace; }
.rule { font-weight: bold; }
.sect { font-size: .8rem; border: 1px solid var(--line); border-radius: 3px; padding: 0 .3rem; }
.fix::before { content: "Fix: "; font-weight: bold; }
pre { margin: .3rem 0 0; padding: .3rem .5rem; background: #8881; overflow-x: auto; tab-size: 4; }
.ln { display: inline-block; min-width: 4ch; text-align: right; margin-right: 1ch; color: GrayText; user-select: none; }
.hl { background: #8882; }
mark { background: var(--mark); color: #000; }
.esc { border: 1px dotted GrayText; border-radius: 2px; font-size: .85em; }
.cut { color: GrayText; }
.note { font-style: italic; color: GrayText; }
[hidden] { display: none !important; }
</style>
</head>
<body>
<div id="filterbar"><input id="filter" type="search" placeholder="Filter: words that each hit must hold" aria-label="Filter the hits"> <span id="shown"></span></div>
)";

// The filter's text comes from the address's fragment (#filter=TEXT), so
// that a link can share a view, and goes back there as it is typed.
const std::string_view html_page_script = R"(<script>
(function () {
  "use strict";
  var input = document.getElementById("filter");
  var shown = document.getElementById("shown");
  var rows = Array.prototype.slice.call(document.querySelectorAll("#hits .hit"));
  var texts = rows.map(function (row) { return row.textContent.toLowerCase(); });
  function apply() {
    var words = input.value.toLowerCase().split(/\s+/).filter(function (word) { return word !== ""; });
    var count = 0;
    rows.forEach(function (row, index) {
      var match = words.every(function (word) { return texts[index].indexOf(word) >= 0; });
      row.hidden = !match;
      if (match) count += 1;
    });
    shown.textContent = count + " of " + rows.length + " hits shown";
  }
  function fromFragment() {
    var found = /^#filter=(.*)$/.exec(location.hash);
    if (!found) return "";
    try { return decodeURIComponent(found[1]); } catch (error) { return ""; }
  }
  function toFragment() {
    var address = input.value === "" ? location.pathname + location.search : "#filter=" + encodeURIComponent(input.value);
    try { history.replaceState(null, "", address); } catch (error) { /* a page opened from a file may not */ }
  }
  function choose(text) {
    input.value = text;
    apply();
    toFragment();
  }
  // A file in the tree picks its whole path, read from the folders above it.
  function pathOf(name) {
    var parts = [name.textContent];
    for (var node = name.parentElement; node; node = node.parentElement) {
      if (node.tagName === "DETAILS") parts.unshift(node.querySelector("summary > .name").textContent);
    }
    return parts.join("/");
  }
  document.querySelectorAll(".pick").forEach(function (pick) {
    pick.addEventListener("click", function () {
      choose(pick.classList.contains("file") ? pathOf(pick) : pick.textContent);
    });
  });
  input.addEventListener("input", function () { apply(); toFragment(); });
  window.addEventListener("hashchange", function () { input.value = fromFragment(); apply(); });
  input.value = fromFragment();
  apply();
})();
</script>
)";

}  // namespace velmir::host
