// A listed source.
