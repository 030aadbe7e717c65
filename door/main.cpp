// Tolvane's: the classified-advertising door.
int main() { return 0; }
