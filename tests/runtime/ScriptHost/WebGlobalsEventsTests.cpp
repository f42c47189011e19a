// navigator, reportError, the global object's error and unhandledrejection events, and message
// channels.

#include "WebGlobalsFixture.h"

namespace orvanta {
namespace {

TEST_F(WebGlobalsTest, TheNewGlobalsAreLazyAccessorsUntilRead) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const names = ['navigator', 'Navigator', 'reportError', 'addEventListener', 'removeEventListener', 'dispatchEvent',
                   'ErrorEvent', 'PromiseRejectionEvent', 'MessageChannel', 'MessagePort', 'MessageEvent', 'SubtleCrypto',
                   'CryptoKey'];
    for (const name of names) {
      const before = Object.getOwnPropertyDescriptor(globalThis, name);
      check(name + ' is a lazy accessor before it is read', typeof before.get === 'function' && !before.enumerable);
    }
    check('crypto.subtle is the SubtleCrypto global\'s', crypto.subtle instanceof SubtleCrypto);
  )JS"));
}

TEST_F(WebGlobalsTest, NavigatorDescribesTheDevice) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    // The lazy getter and the natives are functions to call, apply and bind like any other.
    const getter = Object.getOwnPropertyDescriptor(globalThis, 'navigator').get;
    same('the lazy getter calls', Object.prototype.toString.call(getter.call(globalThis)), '[object Navigator]');
    same('a native binds', atob.bind(null)('YQ=='), 'a');
    same('userAgent', typeof navigator.userAgent, 'string');
    check('language is a tag', /^[a-zA-Z]{2,3}(-[a-zA-Z0-9]+)*$/.test(navigator.language));
    same('languages starts with language', navigator.languages[0], navigator.language);
    check('languages is frozen', Object.isFrozen(navigator.languages));
    check('hardwareConcurrency', Number.isInteger(navigator.hardwareConcurrency) && navigator.hardwareConcurrency >= 1);
    same('onLine', navigator.onLine, true);
    same('tag', Object.prototype.toString.call(navigator), '[object Navigator]');
    throws('no new Navigator', () => new Navigator(), 'TypeError');
  )JS"));
}

TEST_F(WebGlobalsTest, GlobalErrorEventsCanTakeOverWhatTheHostReports) {
  ::testing::internal::CaptureStderr();
  const auto failures = failuresOf(R"JS(
    const seen = [];
    addEventListener('error', (e) => {
      seen.push(['error', e.message, e.error && e.error.message, e.cancelable, e instanceof ErrorEvent,
                 e.target === globalThis]);
      if (e.error && e.error.message === 'quiet') e.preventDefault();
    });
    globalThis.addEventListener('unhandledrejection', (e) => {
      seen.push(['rejection', e.reason && e.reason.message, e.promise instanceof Promise]);
      if (e.reason.message === 'quiet rejection') e.preventDefault();
    });
    reportError(new Error('quiet'));
    reportError(new Error('loud report'));
    setTimeout(() => { throw new Error('quiet'); }, 0);
    setTimeout(() => { throw new Error('loud timer'); }, 0);
    Promise.reject(new Error('quiet rejection'));
    Promise.reject(new Error('loud rejection'));
    // A listener that throws while an error is dispatched is reported, not dispatched again.
    const thrower = () => { throw new Error('from a listener'); };
    addEventListener('error', thrower);
    reportError(new Error('quiet'));
    removeEventListener('error', thrower);
    // Seven events in all; the script's own time limit fails the test if they never come.
    while (seen.length < 7) await new Promise((resolve) => setTimeout(resolve, 0));
    same('events', seen, [
      ['error', 'quiet', 'quiet', true, true, true],
      ['error', 'loud report', 'loud report', true, true, true],
      ['error', 'quiet', 'quiet', true, true, true],
      ['rejection', 'quiet rejection', true],
      ['rejection', 'loud rejection', true],
      ['error', 'quiet', 'quiet', true, true, true],
      ['error', 'loud timer', 'loud timer', true, true, true],
    ]);
    throws('reportError needs an argument', () => reportError(), 'TypeError');
    const custom = new ErrorEvent('error', { message: 'm', lineno: 3 });
    same('ErrorEvent fields', [custom.message, custom.lineno, custom.colno, custom.filename, custom.error],
         ['m', 3, 0, '', undefined]);
    throws('PromiseRejectionEvent needs a promise', () => new PromiseRejectionEvent('x', {}), 'TypeError');
  )JS");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NO_FAILURES(failures);
  EXPECT_EQ(errors.find("quiet"), std::string::npos) << errors;
  for (const char* loud : {"loud report", "loud timer", "loud rejection", "from a listener"})
    EXPECT_NE(errors.find(loud), std::string::npos) << loud << " not reported in:\n" << errors;
}

TEST_F(WebGlobalsTest, MessageChannelsDeliverClonesInOrderOnceStarted) {
  EXPECT_NO_FAILURES(failuresOf(R"JS(
    const { port1, port2 } = new MessageChannel();
    const got = [];
    const original = { n: 1, list: [1, 2] };
    port1.postMessage(original);
    port1.postMessage('second');
    original.n = 99;
    // Timers of no delay run in order, so this one runs after any delivery the posts set off.
    await new Promise((resolve) => setTimeout(resolve, 0));
    same('nothing arrives before the port starts', got, []);
    const all = new Promise((resolve) => {
      port2.onmessage = (e) => {
        got.push(e.data);
        check('a MessageEvent', e instanceof MessageEvent && e.type === 'message');
        if (got.length === 3) resolve();
      };
    });
    const buffer = new ArrayBuffer(8);
    port1.postMessage(buffer, [buffer]);
    same('a transferred buffer is detached', buffer.byteLength, 0);
    let synchronous = true;
    await all;
    synchronous = false;
    same('in order, cloned when posted', [got[0], got[1], got[2].byteLength], [{ n: 1, list: [1, 2] }, 'second', 8]);

    const back = new Promise((resolve) => port1.addEventListener('message', (e) => resolve(e.data)));
    port1.start();
    port2.postMessage('back');
    same('both ways', await back, 'back');

    throws('a function cannot be posted', () => port1.postMessage(() => {}), 'DataCloneError');
    throws('a port cannot transfer itself', () => port1.postMessage(1, [port1]), 'DataCloneError');
    throws('no new MessagePort', () => new MessagePort(), 'TypeError');

    const late = [];
    port2.onmessage = (e) => late.push(e.data);
    port1.postMessage('before close');
    port2.close();
    port1.postMessage('after close');
    await new Promise((resolve) => setTimeout(resolve, 0));
    same('a closed port delivers nothing', late, []);
  )JS"));
}

}  // namespace
}  // namespace orvanta
