#!/usr/bin/env node
// Writes tests/data/url_corpus.json: URL inputs with the answer of the
// whatwg-url package (the URL Standard's reference implementation) for each,
// so the C++ parser can be checked against it input by input.
//   node tools/url-corpus.mjs [output]   (run `npm ci` in web/ first)

import { createRequire } from "node:module";
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const { URL: WhatwgURL } = require("whatwg-url");

const output = process.argv[2] ?? fileURLToPath(new URL("../tests/data/url_corpus.json", import.meta.url));
const kSeed = 20240611;
const kGenerated = 4000;

// Relay addresses as the user or settings.json may give them.
const relayAddresses = [
  "HTTPS://203.0.113.7:443/", "HTTPS://203.0.113.7:8443/", "http://LOCALHOST:8787/", "http://127.1",
  "http://[::1]:80/", "http://[fd12::1]:9000", "http://10.1.2.3", "http://172.16.0.1", "http://172.31.255.255",
  "http://192.168.1.20:8787", "http://172.32.0.1", "http://169.254.10.1", "http://100.64.0.1", "http://0.0.0.0",
  "http://[fe80::1]", "http://[::ffff:127.0.0.1]", "https://172.32.0.1", "https://[::ffff:127.0.0.1]",
  "ws://localhost:8787", "https://localhost/relay", "https://localhost/?", "https://localhost/#top",
  "https://localhost//", "https://user@localhost/", "https://user:pw@localhost/", "localhost:8787",
  "192.168.1.20:8787", "", "foo:/", "http://localhost.", "https://relay.lumoth.app",
];

// Inputs of the kinds the standard's own tests use.
const tricky = [
  // blanks, controls, tabs and line breaks
  " http://example.com/ ", "\u0000\u001Fhttp://example.com\u001F ", "\thttp://exa\tmple.com/\n",
  "h\tt\nt\rp://example.com", "http://ex\nample.com/pa\tth?qu\rery#fr\nag", "http:/\t/example.com",
  "http://example.com/\u0000/\u007F", "http://example.com/ \u00A0", "\u00A0http://example.com",
  // backslashes and slashes
  "http:\\\\example.com\\a\\b", "http:/example.com/", "http:example.com/", "http:///example.com",
  "http:\\/\\/example.com", "https:////a", "http://example.com\\..\\x", "sc:\\\\a\\b", "sc://a\\b/c",
  "http://", "http:", "http:/", "https://@/", "http://@example.com", "http://a@", "http://:80", "http://:@x",
  // userinfo
  "http://user:pass@example.com/", "http://us er:pa ss@example.com", "http://a:b:c@example.com",
  "http://a@b@example.com", "http://@@example.com", "http://%40:%3A@example.com", "http://ü:ß@example.com",
  "http://user:@example.com", "http://:pass@example.com", "http://a\"<>`{}|^@example.com",
  "http://[::1]@example.com", "http://x/@y", "http://a:b@c:29/d", "http://usr:pass@[::1]:81/",
  // ports
  "http://example.com:0", "http://example.com:80", "http://example.com:080", "http://example.com:0080/",
  "https://example.com:443", "ws://example.com:80", "wss://example.com:443", "ftp://example.com:21",
  "ftp://example.com:80", "http://example.com:65535", "http://example.com:65536", "http://example.com:99999999999",
  "http://example.com:", "http://example.com:/", "http://example.com:8a", "http://example.com:-1",
  "http://example.com: 1", "http://example.com:1 ", "http://example.com:1\t2", "sc://x:65535", "sc://x:65536",
  "sc://x:0", "sc://x:", "http://[::1]:", "http://[::1]:8080", "http://[::1]x", "http://example.com:00000000000080",
  // IPv4 in every form
  "http://127.0.0.1", "http://127.1", "http://127.0.1", "http://0x7f.1", "http://0x7F.0.0.1",
  "http://0177.0.0.1", "http://017700000001", "http://2130706433", "http://0x7f000001", "http://0X7F000001",
  "http://4294967295", "http://4294967296", "http://0xffffffff", "http://0x100000000", "http://256.0.0.1",
  "http://1.256.0.1", "http://1.2.3.256", "http://1.2.65535", "http://1.2.65536", "http://1.16777215",
  "http://1.16777216", "http://1.2.3.4.5", "http://1.2.3.4.", "http://1.2.3.4..", "http://1..2", "http://.1.2.3",
  "http://09", "http://08.1", "http://0x", "http://0x.0x.0", "http://0.0.0.0", "http://0", "http://00",
  "http://1.2.3.09", "http://1.2.3.0x", "http://1.2.3.0xg", "http://999999999999999999999",
  "http://0x1234567890123", "http://1.2.3.4x", "http://a.1", "http://1.a", "http://a.0x1", "http://foo.09",
  "http://foo.0x", "http://foo.09.", "http://%31%32%37.1", "http://１２７.０.０.１", "http://127。0。0。1",
  "http://0..0x300/", "http://1.2.3.4%2e", "sc://127.1", "sc://0x7f.1/", "file://127.1/x", "http://12.34.56.78:90",
  // IPv6
  "http://[::]", "http://[::1]", "http://[1:2:3:4:5:6:7:8]", "http://[1:0:0:0:0:0:0:1]", "http://[1::2:0:0:3]",
  "http://[1:0:0:2::3:0]", "http://[0:0:1:0:0:0:0:0]", "http://[1:0:0:0:0:0:0:0]", "http://[0:0:0:0:0:0:0:0]",
  "http://[::ffff:192.168.0.1]", "http://[::127.0.0.1]", "http://[0:0:0:0:0:0:13.1.68.3]",
  "http://[::ffff:1.2.3.4]/", "http://[1:2:3:4:5:6:7:8:9]", "http://[1:2:3:4:5:6:7]", "http://[::1",
  "http://::1]", "http://[:::1]", "http://[1:::2]", "http://[:1]", "http://[1:]", "http://[1::2::3]",
  "http://[1:2:3:4:5:6:1.2.3.4]", "http://[1:2:3:4:5:6:7:1.2.3.4]", "http://[1::1.2.3]", "http://[1::1.2.3.4.5]",
  "http://[1::01.2.3.4]", "http://[1::1.2.3.256]", "http://[1::1.2..4]", "http://[1::.1.2.3]",
  "http://[fe80::1%25eth0]", "http://[FEDC:BA98:7654:3210:FEDC:BA98:7654:3210]", "http://[12345::]",
  "http://[0x1::]", "http://[ 1::]", "http://[1::]x", "http://[[::1]]", "http://[]", "http://[", "http://]",
  "http://[::1]]", "http://[%3A%3A1]", "sc://[::1]/", "sc://[1:2::3]:4/", "sc://[::1", "file://[::1]/x",
  "http://[1:0:2:3:4:5:6:7]", "http://[0:1:2:3:4:5:6:7]", "http://[1:2:3:4:5:6:7:0]", "http://[1:0:0:2:0:0:3:4]",
  "http://[1:0:0:2:0:0:0:3]", "http://[0:0:1:2:3:0:0:4]", "http://[1:2:0:0:0:3:0:0]", "http://[0:0:0:0:0:0:0:1]",
  "http://[00001::]", "http://[1:2:3:4:5:6:7::]", "http://[::2:3:4:5:6:7:8]", "http://[1:2:3:4::5:6:7:8]",
  "http://[::1.2.3.4]", "http://[::0:0:0:0:0:1]", "http://[0:0::0:1:0:0:0]", "http://[1:2:0:0:3:0:0:4]",
  // domains, percent-encoded hosts, IDNA
  "http://EXAMPLE.COM", "http://ExAmPlE.cOm.", "http://example.com..", "http://.example.com", "http://..",
  "http://.", "http://%65xample.com", "http://%45XAMPLE.com", "http://ex%2Eample.com", "http://ex%00ample",
  "http://ex%zzample", "http://%", "http://%25", "http://%2", "http://%41%42", "http://%F0%9F%92%A9.la",
  "http://%C3%BC.de", "http://%ff.com", "http://%c3.com", "http://%e2%98%83", "http://a%20b",
  "http://bücher.de", "http://BÜCHER.de", "http://xn--bcher-kva.de", "http://XN--BCHER-KVA.de", "http://xn--a",
  "http://xn--a.com", "http://xn--", "http://xn--.com", "http://xn---", "http://xn--zca", "http://xn--ls8h.la",
  "http://xn--n3h.net", "http://xn--1ug.com", "http://xn--zca.xn--zca", "http://a.xn--a", "http://xn--abc-",
  "http://xn--ab-", "http://xn--9a", "http://XN--ZCA", "http://xn--tda", "http://xn--4ca", "http://xn--bcher-kva",
  "http://xn--bcher--kva", "http://xn--mgba3a4fra.com", "http://xn--ss-", "http://xn--0.com", "http://xn--55qx5d",
  "http://ß.de", "http://faß.de", "http://FASS.de", "http://ẞ.de", "http://ς.gr", "http://Σ.gr", "http://☃.net",
  "http://💩.la", "http://a\u200Cb", "http://a\u200Db", "http://\u0915\u094D\u200D\u0937", "http://ا.com",
  "http://a.ا", "http://اb.com", "http://1ا", "http://ا1", "http://\u05D0\u05D1", "http://\u05D0a",
  "http://ｅｘａｍｐｌｅ．ｃｏｍ", "http://example。com", "http://example｡com", "http://a\u00ADb",
  "http://\u00AD", "http://\u00AD.com", "http://\u0301a", "http://a\u0301", "http://e\u0301.com", "http://İ",
  "http://Ⅻ", "http://ǅ", "http://ﬀ", "http://℡", "http://⒈.com", "http://①②", "http://\u2024", "http://a\u3002b",
  "http://\uFF0E", "http://\u2488a", "http://\uFFFD", "http://\uFDD0", "http://\u{E0001}", "http://\u{1F600}.com",
  "http://\u0640.com", "http://a\u00B7l", "http://l\u00B7l", "http://\u30FB", "http://\u30A2\u30FB",
  "http://\u0661\u06F1", "http://-a-.com", "http://a--b.com", "http://ab--c.com", "http://-ä", "http://ä-",
  "http://äb--c", "http://a_b.com", "http://a*b", "http://a$b", "http://a&b", "http://a'b", "http://a(b)",
  "http://a+b", "http://a,b", "http://a;b", "http://a=b", "http://a!b", "http://a~b", "http://a\"b",
  "http://a`b", "http://a{b}", "http://a<b", "http://a>b", "http://a^b", "http://a|b", "http://a%b", "http://a b",
  "http://a\u007Fb", "http://a\u0001b", "http://\u0000", "http://a.b.c.d.e.f", "http://localhost", "http://LOCALHOST",
  "http://localhost.", "http://" + "a".repeat(63) + ".com", "http://" + "a".repeat(64) + ".com",
  "http://" + "a.".repeat(130) + "com", "http://" + "ü".repeat(30) + ".com", "http://" + "ü".repeat(70) + ".com",
  "http://" + "ü.".repeat(130) + "com", "http://\u0130.com", "http://\u212A", "http://\u2126", "http://\u00C5",
  "http://A\u030A", "http://\u1E9E", "http://\u03C2", "http://\uD55C\uAD6D", "http://\u4E2D\u6587.com",
  "http://日本語.jp", "http://пример.рф", "http://παράδειγμα.δοκιμή", "http://מבחן.il", "http://مثال.إختبار",
  "http://\u0663\u0664", "http://\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD", "http://\u{10FFFF}", "http://\u2F00",
  "http://\u3000", "http://a\u3000b", "http://\u200B", "http://a\u200Bb", "http://\u2060a", "http://\uFEFFa",
  "http://a\uFE0Fb", "http://\u{1F1FA}\u{1F1F8}", "http://\u00E0\u0301", "http://\u1100\u1161",
  "http://xn--xn---jua", "http://xn--ü", "http://xn--xn--a-0fa", "http://ü\u200C", "http://\u0915\u094D\u200C",
  "http://\u0915\u094D\u200D", "http://\u0628\u200C\u0628", "http://a\u0300", "http://1.\u05D0", "http://a.\u05D0",
  "http://\u05D0-\u05D1", "http://\u05D0.b", "http://xn--4db.xn--a", "http://\u2260", "http://a\u0338",
  "http://\u00FF", "http://xn--" + "a".repeat(70), "http://xn--ab", "http://xn--ZCA", "http://Xn--zca.XN--tda",
  "http://a\u0338.com", "http://\u{1D400}", "http://\u{E0100}a", "http://\u0345", "http://\u3164",
  // opaque hosts and other schemes
  "sc://ñ", "sc://ñ.com", "sc://%", "sc://%zz", "sc://%C3%B1", "sc://x y", "sc://a:b@c:1/d?e#f", "sc://EXAMPLE",
  "sc://ex%41mple", "sc://\u001F!\"$&'()*+,-.;=_`{}~/", "sc://a<b", "sc://a^b", "sc://a|b", "sc://a%b",
  "sc://@/", "sc://te@s:t@/", "sc://:/", "sc://:12/", "sc://", "sc:///", "sc:////", "sc:/", "sc:", "sc:x",
  "sc:/..//x", "sc:/.//x", "sc:/./x", "sc:/../x", "sc:..", "sc:/a/b/../..", "web+demo:/.//not-a-host/",
  "web+demo:/..//not-a-host/", "web+demo://h/..//x", "sc:\\../", "sc::", "a:\t foo.com", "foo:bar",
  "foo: bar ?x", "foo:bar #x", "foo:bar  ", "foo: ", "foo:a b c", "foo:a b?c", "foo:a b#c", "foo:\u0001",
  "foo:ü", "foo:%zz", "mailto:someone@example.com", "mailto:a@b?subject=hi there", "javascript:alert(1)",
  "javascript:/ /", "data:text/html,<b>hi</b>", "data:,a b", "blob:https://example.com/uuid", "about:blank",
  "urn:isbn:0451450523", "tel:+1-555", "A+b-c.d:x", "a1:x", "1a:x", "+a:x", "a$:x", ":x", "::", "a:",
  "HTTP://EXAMPLE.COM/PATH", "Http://x", "hTTps://x", "ftp://user@host/file", "ws://x/y?z", "wss://x#y",
  "git+ssh://git@example.com/repo.git", "ssh://[::1]:22", "non-spec:/.//", "non-spec:/..//", "non-spec:/a/..//",
  // file URLs
  "file:", "file:/", "file://", "file:///", "file:////", "file://localhost/", "file://LOCALHOST/x",
  "file://localhost", "file://localhost./x", "file://host/share/x", "file://ü/", "file://%41/", "file://a b/",
  "file:c:\\foo\\bar", "file:///C|/foo", "file://C:/x", "file://c|/x", "file:/C|/../../..", "file:///C:/../..",
  "file:C:", "file:/C:", "file:///C:", "file:///C|", "file:///C|x", "file:///Cx/", "file://1.2.3.4/x",
  "file://0x7f.1/", "file://[::1]/", "file:..", "file:.", "file:?q", "file:#f", "file:///?", "file:///#",
  "file://example.com:80/", "file://a:b@c/", "file:///./y", "file:////x", "file:///a/../../b",
  "file:\\\\server\\share", "file:/\\host/x", "FILE://HOST/X", "file:///%2e%2e/x", "file:///a/%2E/b",
  "file:///a/.%2e/b", "file://localhost//x", "file:///foo/bar.txt?q#f", "file:///ü",
  // paths
  "http://x/a/b/c", "http://x/./a", "http://x/../a", "http://x/a/..", "http://x/a/.", "http://x/a/./",
  "http://x/a/../", "http://x/a/%2e%2E/b", "http://x/%2e", "http://x/.%2E", "http://x/%2E.", "http://x/%2e%2e",
  "http://x/...", "http://x/.../", "http://x/a/.%2", "http://x//a//b", "http://x/a b", "http://x/ü",
  "http://x/%zz", "http://x/%", "http://x/%2", "http://x/{}^`|", "http://x/\"<>'", "http://x/a?b",
  "http://x/C:/", "http://x/c|/", "http://x/?#", "http://x/a;b,c=d", "http://x/~user", "http://x/a%2fb",
  "http://x/\u0000", "http://x/\u007F\u0080", "http://x/\u{1F4A9}", "http://x/\uFEFF", "http://x/a\\b",
  "sc://x/a\\b", "sc://x/{}^`", "http://x/a/b/../../../..", "http://x/a/b/../../../../c",
  // queries and fragments
  "http://x?", "http://x?a=b", "http://x?a b", "http://x?'\"", "http://x?ü", "http://x?#", "http://x?%zz",
  "http://x??", "http://x?{}`^|", "http://x?<>", "http://x?\u0000", "sc://x?'", "sc://x?a b", "ws://x?'",
  "http://x#", "http://x#frag", "http://x#a b", "http://x#`\"<>", "http://x#ü", "http://x##", "http://x#?",
  "http://x#\u0000", "http://x#{}|^", "sc:x#a b", "http://x?a#b?c#d", "http://x/?#?#",
];

// Fragments the generator combines.
const schemes = ["http", "HTTPS", "ws", "wss", "ftp", "file", "sc", "web+demo", "a1.b-c", "mailto", "1x", "h\tt"];
const separators = [":", "://", ":/", ":\\\\", ":///", ":\\/", ":////", ":/\\"];
const userinfos = ["", "", "", "user@", "user:pass@", ":@", "@", "us er:p@ss@", "a:b:c@", "%40@", "ü:ß@", ":p@"];
const hosts = [
  "example.com", "EXAMPLE.com", "127.0.0.1", "127.1", "0x7f.1", "0177.0.0.1", "2130706433", "0x7F000001",
  "4294967296", "256.0.0.1", "1.2.3.4.5", "1.2.3.09", "08", "0x", "1.2.3.4.", "[::1]", "[::]", "[1:2::3]",
  "[::ffff:192.168.0.1]", "[1:2:3:4:5:6:7:8:9]", "[::1", "[fd12::1]", "bücher.de", "xn--bcher-kva.de", "xn--a",
  "ß.de", "☃.net", "a\u200Cb", "ا.com", "１２７.０.０.１", "example。com", "%65xample.com", "ex%00ample",
  "%F0%9F%92%A9.la", "a b", "a<b", "a_b", "-a-.com", "localhost", "localhost.", "", "\u00AD", "\u0301a",
  "10.0.0.1", "172.16.0.1", "192.168.1.1", "[fe80::1]", "a.b.c", "%", "xn--n3h", "Ⅻ",
];
const ports = ["", "", "", ":", ":0", ":80", ":443", ":21", ":65535", ":65536", ":8a", ":080", ": 1"];
const paths = [
  "", "", "/", "/a/b", "/./a", "/../a", "/a/..", "/a/.", "/a/%2e%2E/b", "\\a\\b", "/a b", "/ü", "/%zz", "/{}^`",
  "//", "/C:/x", "/c|/x", "/..//..", "/a/./../b/", "/\u0000", "/'\"<>", "/%2e",
];
const queries = ["", "", "", "?", "?a=b", "?a b", "?'\"", "?ü", "?%zz", "??", "?{}`^"];
const fragments = ["", "", "", "#", "#frag", "#a b", "#`\"<>", "#ü", "##", "#?"];
const noise = ["\t", "\n", "\r", " ", "\\", "/", "?", "#", "@", ":", "%", "[", "]", ".", "ü", "\u0000", "\u001F",
  "\u007F", "%2e", "ß", "\u200D", "0x", "..", "\u3002"];

// mulberry32: small, seeded, and the same on every machine.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function generated(count) {
  const random = generator(kSeed);
  const pick = list => list[Math.floor(random() * list.length)];
  const inputs = [];
  for (let i = 0; i < count; ++i) {
    let text = pick(schemes) + pick(separators) + pick(userinfos) + pick(hosts) + pick(ports) + pick(paths) +
      pick(queries) + pick(fragments);
    const insertions = random() < 0.35 ? 1 + Math.floor(random() * 3) : 0;
    for (let j = 0; j < insertions; ++j) {
      const chars = [...text];
      chars.splice(Math.floor(random() * (chars.length + 1)), 0, pick(noise));
      text = chars.join("");
    }
    if (random() < 0.05) text = " \u0001" + text + "\u001F ";
    inputs.push(text);
  }
  return inputs;
}

function answer(input) {
  let url;
  try {
    url = new WhatwgURL(input);
  } catch {
    return { input, failure: true };
  }
  const { href, protocol, username, password, host, hostname, port, pathname, search, hash } = url;
  return { input, href, protocol, username, password, host, hostname, port, pathname, search, hash };
}

const seen = new Set();
const entries = [];
for (const input of [...relayAddresses, ...tricky, ...generated(kGenerated)]) {
  if (seen.has(input)) continue;
  seen.add(input);
  entries.push(answer(input));
}
writeFileSync(output, "[\n" + entries.map(e => JSON.stringify(e)).join(",\n") + "\n]\n");
console.log(`${entries.length} inputs, ${entries.filter(e => e.failure).length} failures -> ${output}`);
