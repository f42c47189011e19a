// The IDNA half of the URL parser, loaded on the first host that is not ASCII.
module.exports = require("tr46");
