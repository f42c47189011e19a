// What the script host takes from the package: the two classes, nothing else.
const { URL, URLSearchParams } = require("whatwg-url");
module.exports = { URL, URLSearchParams };
