/* A small program with habits of another age. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char name[64];

int main(int argc, char **argv)
{
    register int i;
    char line[128];

    if (argc > 1)
        strcpy(name, argv[1]);      /* TODO: check the length */
    if (gets(line) == NULL)
        goto out;
    i = atoi(line);
    sprintf(line, "%s:%d", name, i);
    for (char *word = strtok(line, ":"); word; word = strtok(NULL, ":"))
        printf("%c\n", toupper(word[0]));
out:
    return 0;
}
