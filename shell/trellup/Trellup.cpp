// Stand-in for the updater companion: the viewer requires it beside itself and starts it
// now and then; this one has nothing to update and leaves no bulletins.
int main() { return 0; }
