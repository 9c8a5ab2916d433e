// Drives the web console in the system chromium: logs in, sends to three
// numbers, waits for them in the live feed, stops and starts a port and takes
// a screenshot. Exit status 0 when every step passed.
// Environment: CONSOLE_URL, CONSOLE_TOKEN, CHROMIUM, SCREENSHOT.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const url = process.env.CONSOLE_URL;
const token = process.env.CONSOLE_TOKEN;
const executablePath = process.env.CHROMIUM || "/usr/bin/chromium";
const screenshot = process.env.SCREENSHOT;
const step = (text) => console.log("step: " + text);
const timeout = 60000;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ostrel-chromium-"));
const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--user-data-dir=" + profile];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");

const browser = await puppeteer.launch({ executablePath, args, headless: true, timeout });
let failed = false;
try {
  const page = await browser.newPage();
  page.setDefaultTimeout(timeout);
  await page.setViewport({ width: 1280, height: 900 });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));

  step("open the console; it asks for the token");
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("#login-view:not([hidden])");
  await page.type("#token-input", "wrong-token");
  await page.click("#login-button");
  await page.waitForFunction(() => document.querySelector("#login-error").textContent === "令牌无效");
  await page.$eval("#token-input", (e) => { e.value = ""; });
  await page.type("#token-input", token);
  await page.click("#login-button");
  await page.waitForSelector("#main-view:not([hidden])");
  await page.waitForFunction(() => document.querySelector("#connection").textContent === "已连接");

  step("a reload keeps the session without asking again");
  await page.reload({ waitUntil: "load" });
  await page.waitForSelector("#main-view:not([hidden])");
  await page.waitForSelector("#ports-table tbody tr[data-port='1']");
  await page.waitForFunction(() => document.querySelector("#connection").textContent === "已连接");

  step("send to three numbers written three ways");
  await page.type("#numbers-input", "13800138001\n+86 138 0013 8002, 0086-138-0013-8003");
  await page.type("#text-input", "控制台测试");
  await page.waitForFunction(() => document.querySelector("#numbers-count").textContent === "3 个号码");
  await page.waitForFunction(() => document.querySelector("#text-count").textContent === "5 字 / 1 条");
  await page.click("#send-button");
  await page.waitForFunction(() => document.querySelector("#send-result").textContent === "已提交 3 条短信");

  step("the live feed shows each of them sent");
  await page.waitForFunction(() => document.querySelectorAll("#feed li.feed-sent").length >= 3,
    { timeout: 120000 });
  const sent = await page.$$eval("#feed li.feed-sent", (items) => items.map((li) => li.textContent));
  for (const number of ["13800138001", "13800138002", "13800138003"])
    if (!sent.some((line) => line.includes(number) && line.includes("Com1")))
      throw new Error("no sent line for " + number + ": " + JSON.stringify(sent));

  step("stop and start the port");
  const stateOf = () => page.$eval("#ports-table tr[data-port='1'] .port-state", (e) => e.textContent);
  await page.waitForFunction(() =>
    document.querySelector("#ports-table tr[data-port='1'] .port-state").textContent === "运行中");
  await page.click("#ports-table tr[data-port='1'] button.port-stop");
  await page.waitForFunction(() =>
    document.querySelector("#ports-table tr[data-port='1'] .port-state").textContent === "已停止");
  await page.click("#ports-table tr[data-port='1'] button.port-start");
  await page.waitForFunction(() =>
    document.querySelector("#ports-table tr[data-port='1'] .port-state").textContent === "运行中");
  console.log("port state: " + (await stateOf()));
  await page.waitForFunction(() => document.querySelector("#queue-sent b").textContent === "3");

  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
  if (errors.length) throw new Error("page errors: " + errors.join("; "));
  step("done");
} catch (e) {
  failed = true;
  console.error("console test failed: " + (e && e.stack ? e.stack : e));
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
