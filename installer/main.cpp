// Kestrun: the installer of Tolvane's.
int main() { return 0; }
