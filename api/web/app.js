// The console: talks to the API with the token kept for this browser tab,
// follows the event stream and renders every value with textContent.
"use strict";

const TOKEN_KEY = "ostrelApiToken";
const STATE_TEXT = {
  running: "运行中", stopped: "已停止", unbound: "未绑定", device_gone: "设备已移除",
  open_failed: "打开失败", init_failed: "初始化失败", not_registered: "未注册网络",
  busy: "忙", retrying: "重试中", unknown: "未知",
};
const QUEUE_TEXT = { waiting: "待发送", sending: "发送中", sent: "已发送", failed: "发送失败", stopped: "已停发" };
const EVENT_TEXT = { sent: "发送成功", failed: "发送失败", report: "状态报告", reply: "收到回复", port_state: "端口状态", lost: "丢失事件" };
const FEED_LIMIT = 200;

const $ = (id) => document.getElementById(id);
let streamAbort = null;
let refreshTimer = null;

function token() { return sessionStorage.getItem(TOKEN_KEY) || ""; }

class Unauthorized extends Error {}

async function api(method, path, body) {
  const init = { method, headers: { Authorization: "Bearer " + token() } };
  if (body !== undefined) {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const res = await fetch(path, init);
  if (res.status === 401) throw new Unauthorized();
  const data = await res.json().catch(() => ({}));
  if (!res.ok) {
    const err = new Error(data.error || res.statusText);
    err.invalid = data.invalid || [];
    throw err;
  }
  return data;
}

function cell(row, text, className) {
  const td = document.createElement("td");
  td.textContent = text === null || text === undefined ? "—" : String(text);
  if (className) td.className = className;
  row.appendChild(td);
  return td;
}

function fillTable(tableId, items, columns) {
  const body = $(tableId).querySelector("tbody");
  body.replaceChildren();
  for (const item of items) {
    const tr = document.createElement("tr");
    for (const column of columns) cell(tr, item[column]);
    body.appendChild(tr);
  }
}

// Rows are kept and updated in place, so a button stays the same element
// while the list refreshes under the pointer.
function renderPorts(ports) {
  const body = $("ports-table").querySelector("tbody");
  const wanted = new Set(ports.map((p) => String(p.port)));
  for (const row of Array.from(body.children))
    if (!wanted.has(row.dataset.port)) row.remove();
  for (const p of ports) {
    let tr = body.querySelector("tr[data-port='" + p.port + "']");
    if (!tr) {
      tr = document.createElement("tr");
      tr.dataset.port = String(p.port);
      for (const name of ["name", "host", "port-state", "signal", "operator", "port-success", "port-failed", "actions"]) {
        const td = document.createElement("td");
        td.className = name;
        tr.appendChild(td);
      }
      const button = document.createElement("button");
      button.type = "button";
      button.addEventListener("click", () => runPort(p.port, button.dataset.run === "1"));
      tr.querySelector(".actions").appendChild(button);
      body.appendChild(tr);
    }
    const show = (name, value) => {
      tr.querySelector("." + name).textContent = value === null || value === undefined ? "—" : String(value);
    };
    show("name", "Com" + p.port);
    show("host", p.host || "");
    show("port-state", STATE_TEXT[p.state] || p.state);
    tr.querySelector(".port-state").className = "port-state state-" + p.state;
    show("signal", p.signal);
    show("operator", p.operator);
    show("port-success", p.success);
    show("port-failed", p.failed);
    const running = p.state !== "stopped" && p.state !== "unbound";
    const button = tr.querySelector("button");
    button.className = running ? "port-stop" : "port-start";
    button.textContent = running ? "停止" : "开始";
    button.dataset.run = running ? "0" : "1";
  }
}

async function runPort(port, run) {
  try {
    await api("POST", "/api/v1/ports/" + port + (run ? "/start" : "/stop"));
  } catch (e) {
    handleError(e);
  }
  setTimeout(refresh, 300);
}

function renderQueue(metricsText) {
  const list = $("queue-counts");
  list.replaceChildren();
  const counts = {};
  for (const line of metricsText.split("\n")) {
    const m = /^ostrel_queue_messages\{state="(\w+)"\} (\d+)$/.exec(line);
    if (m) counts[m[1]] = Number(m[2]);
  }
  for (const state of ["waiting", "sending", "sent", "failed", "stopped"]) {
    const li = document.createElement("li");
    li.id = "queue-" + state;
    const b = document.createElement("b");
    b.textContent = String(counts[state] || 0);
    li.appendChild(b);
    li.appendChild(document.createTextNode(QUEUE_TEXT[state]));
    list.appendChild(li);
  }
}

async function latest(path, key) {
  const page = await api("GET", path + "?limit=20&before_id=4611686018427387904");
  return page[key];
}

async function refresh() {
  if (!token()) return;
  try {
    const [ports, metrics] = await Promise.all([
      api("GET", "/api/v1/ports"),
      fetch("/metrics", { headers: { Authorization: "Bearer " + token() } }).then((r) => r.text()),
    ]);
    renderPorts(ports.ports);
    renderQueue(metrics);
    fillTable("replies-table", await latest("/api/v1/replies", "replies"), ["from", "text", "received_at"]);
    fillTable("reports-table", await latest("/api/v1/reports", "reports"), ["to", "status", "received_at"]);
  } catch (e) {
    handleError(e);
  }
}

function feedLine(name, data) {
  const li = document.createElement("li");
  li.className = "feed-" + name;
  let text = (EVENT_TEXT[name] || name) + "：";
  if (name === "sent" || name === "failed") text += data.to + "（Com" + data.port + "，编号 " + data.id + "）";
  else if (name === "reply") text += data.from + " " + data.text;
  else if (name === "report") text += data.to + " " + data.status;
  else if (name === "port_state") text += "Com" + data.port + " " + (STATE_TEXT[data.state] || data.state);
  else if (name === "lost") text += data.count;
  li.textContent = text;
  const feed = $("feed");
  feed.prepend(li);
  while (feed.children.length > FEED_LIMIT) feed.lastChild.remove();
}

function handleEvent(block) {
  let name = "message";
  const data = [];
  for (const line of block.split("\n")) {
    if (line.startsWith("event: ")) name = line.slice(7);
    else if (line.startsWith("data: ")) data.push(line.slice(6));
  }
  if (data.length === 0) return;
  let parsed;
  try { parsed = JSON.parse(data.join("\n")); } catch { return; }
  feedLine(name, parsed);
  if (name !== "reply" && name !== "report") scheduleRefresh(name === "port_state" ? 100 : 1000);
  else scheduleRefresh(200);
}

function scheduleRefresh(delay) {
  if (refreshTimer) return;
  refreshTimer = setTimeout(() => { refreshTimer = null; refresh(); }, delay);
}

// EventSource cannot send the token header, so the stream is read with fetch.
async function followEvents() {
  while (token()) {
    streamAbort = new AbortController();
    try {
      const res = await fetch("/api/v1/events", {
        headers: { Authorization: "Bearer " + token() }, signal: streamAbort.signal,
      });
      if (res.status === 401) throw new Unauthorized();
      if (!res.ok || !res.body) throw new Error("stream " + res.status);
      setConnected(true);
      const reader = res.body.getReader();
      const decoder = new TextDecoder();
      let buffer = "";
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        buffer += decoder.decode(value, { stream: true });
        let end;
        while ((end = buffer.indexOf("\n\n")) >= 0) {
          handleEvent(buffer.slice(0, end));
          buffer = buffer.slice(end + 2);
        }
      }
    } catch (e) {
      if (e instanceof Unauthorized) { handleError(e); return; }
      if (e.name === "AbortError") return;
    }
    setConnected(false);
    await new Promise((r) => setTimeout(r, 2000));
  }
}

function setConnected(online) {
  const badge = $("connection");
  badge.textContent = online ? "已连接" : "未连接";
  badge.classList.toggle("online", online);
}

function handleError(e) {
  if (e instanceof Unauthorized) {
    logout("令牌无效，请重新登录");
    return;
  }
  console.error(e);
}

function splitNumbers(text) {
  return text.split(/[\r\n,;，；\t]+/).map((s) => s.trim()).filter((s) => s.length > 0);
}

// A text made only of the GSM 7-bit alphabet goes out 7-bit (160 septets in
// one message, parts of 153; the extension characters take two septets and a
// pair never straddles two parts), any other text UCS-2 (70, parts of 67).
const GSM7_BASIC =
  "@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?" +
  "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
const GSM7_EXTENSION = "^{}\\[~]|€\f";

function gsm7Septets(text) {
  const sizes = [];
  for (const ch of text) {
    if (GSM7_BASIC.includes(ch)) sizes.push(1);
    else if (GSM7_EXTENSION.includes(ch)) sizes.push(2);
    else return null;
  }
  return sizes;
}

function countParts(text) {
  if (text.length === 0) return 0;
  const septets = gsm7Septets(text);
  if (septets) {
    const total = septets.reduce((a, b) => a + b, 0);
    if (total <= 160) return 1;
    let parts = 1;
    let used = 0;
    for (const size of septets) {
      if (used + size > 153) {
        parts += 1;
        used = 0;
      }
      used += size;
    }
    return parts;
  }
  const units = text.length; // UTF-16 units, as the modem counts them
  return units <= 70 ? 1 : Math.ceil(units / 67);
}

function updateCounts() {
  $("numbers-count").textContent = splitNumbers($("numbers-input").value).length + " 个号码";
  const text = $("text-input").value;
  $("text-count").textContent = text.length + " 字 / " + countParts(text) + " 条";
}

async function send(event) {
  event.preventDefault();
  const result = $("send-result");
  const to = splitNumbers($("numbers-input").value);
  const text = $("text-input").value;
  if (to.length === 0 || text.length === 0) {
    result.textContent = "请输入号码和短信内容";
    result.className = "error";
    return;
  }
  $("send-button").disabled = true;
  try {
    const data = await api("POST", "/api/v1/messages", { to, text });
    result.textContent = "已提交 " + data.ids.length + " 条短信";
    result.className = "";
    $("numbers-input").value = "";
    updateCounts();
    scheduleRefresh(200);
  } catch (e) {
    if (e instanceof Unauthorized) { handleError(e); return; }
    result.textContent = "提交失败：" + e.message + (e.invalid && e.invalid.length ? "（" + e.invalid.join("，") + "）" : "");
    result.className = "error";
  } finally {
    $("send-button").disabled = false;
  }
}

function showLogin(message) {
  $("main-view").hidden = true;
  $("logout").hidden = true;
  $("login-view").hidden = false;
  $("login-error").textContent = message || "";
  $("token-input").focus();
}

async function showMain() {
  $("login-view").hidden = true;
  $("main-view").hidden = false;
  $("logout").hidden = false;
  await refresh();
  followEvents();
}

function logout(message) {
  sessionStorage.removeItem(TOKEN_KEY);
  if (streamAbort) streamAbort.abort();
  setConnected(false);
  showLogin(message);
}

async function login(event) {
  event.preventDefault();
  const value = $("token-input").value.trim();
  sessionStorage.setItem(TOKEN_KEY, value);
  try {
    await api("GET", "/api/v1/ports");
  } catch (e) {
    sessionStorage.removeItem(TOKEN_KEY);
    showLogin(e instanceof Unauthorized ? "令牌无效" : "无法连接服务");
    return;
  }
  $("token-input").value = "";
  showMain();
}

document.addEventListener("DOMContentLoaded", () => {
  $("login-form").addEventListener("submit", login);
  $("send-form").addEventListener("submit", send);
  $("logout").addEventListener("click", () => logout(""));
  $("numbers-input").addEventListener("input", updateCounts);
  $("text-input").addEventListener("input", updateCounts);
  if (token()) showMain(); else showLogin("");
});
