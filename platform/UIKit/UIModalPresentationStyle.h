#pragma once

// How a presented controller covers the one presenting it. On a phone the sheet styles (and
// automatic, which resolves to a page sheet) leave a strip at the top; the full-screen styles
// cover the window.
enum class UIModalPresentationStyle { fullScreen, pageSheet, formSheet, overFullScreen, automatic };
