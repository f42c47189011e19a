// Stands in for the package's table of legacy multi-byte encodings: the host's URLs are always
// UTF-8, and the table would triple the bundle.
