(function fetch() { return {}; })
