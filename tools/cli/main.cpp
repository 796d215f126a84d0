// sonduvex-cli: command-line companion; its commands live beside this file.
int main()
{
    return 0;
}
