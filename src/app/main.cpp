// Start-up of Sonduvex32: filled in by the shell (splash, main window).
int main()
{
    return 0;
}
