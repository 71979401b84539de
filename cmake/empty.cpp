// A library target needs at least one source; targets made only of other modules or headers use this.
