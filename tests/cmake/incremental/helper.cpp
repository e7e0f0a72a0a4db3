// A program that the batched program's build waits for.
int main() { return 0; }
