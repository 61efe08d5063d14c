<!-- Plenvue texture pack -->
<?xml version="1.0" ?>
<VYR_RCC>
    <RESOURCE_TEXTURE FILE="undo.png" ID="RES_UNDO" FILTER="1" PRIORITY="1" />
    <RESOURCE_TEXTURE FILE="redo.png" ID="RES_REDO" FILTER="1" PRIORITY="1" />
    <RESOURCE_TEXTURE FILE="localOrigoSample.png" ID="RES_ORTHO_LOCAL_ORIGO_SAMPLE" FILTER="1" PRIORITY="1" />
</VYR_RCC>
